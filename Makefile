# The two commands a fresh Debian machine needs: `make run` and `make test`.
# Both install what is missing first.

.PHONY: run test dist bench format clean

run:
	@scripts/run.sh

test:
	@scripts/test.sh

dist:
	@scripts/dist.sh

bench:
	@bench/kernel_load.sh
	@bench/launcher_timing.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build dist
