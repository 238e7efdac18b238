# The two commands a fresh Debian machine needs: `make run` and `make test`.
# Both install what is missing first.

.PHONY: run test dist sign attach bench format clean

run:
	@scripts/run.sh

test:
	@scripts/test.sh

dist:
	@scripts/dist.sh

# The release signed with the maintainer's certificate (see scripts/sign.sh).
sign:
	@scripts/sign.sh

# The release with the detached signatures of SIGNATURES=DIR attached.
attach:
	@scripts/attach.sh "$(SIGNATURES)"

bench:
	@bench/kernel_load.sh
	@bench/launcher_timing.sh
	@bench/every_cpu.sh
	@bench/core_by_core.sh
	@bench/vector_rate.sh
	@bench/clock.sh
	@bench/memory_rate.sh
	@bench/memory_under_load.sh
	@bench/fft_rate.sh
	@bench/mix_rate.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build dist
