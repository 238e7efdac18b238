// A row of the carry chains' multiplication with MULX, ADCX and ADOX: the
// low halves of the products go into the row through the carry flag's
// chain, the high halves into the next word through the overflow flag's,
// so that two chains run side by side. Only the loop's counter moves
// between them, by LEA and JRCXZ, which leave the flags alone. Called only
// where CPUID says BMI2 and ADX.

#include "mix_carry.h"

namespace load::mix::carry {

std::uint64_t AddMulAdx(std::uint64_t* r, const std::uint64_t* b, std::size_t n, std::uint64_t a) {
  std::uint64_t lo = 0;
  std::uint64_t high0 = 0;
  std::uint64_t high1 = 0;  // the high half carried into the next word
  __asm__ volatile(
      "xor %k[high1], %k[high1]\n\t"  // and CF and OF cleared
      "1:\n\t"
      "mulx (%[b]), %[lo], %[high0]\n\t"
      "adcx (%[r]), %[lo]\n\t"
      "adox %[high1], %[lo]\n\t"
      "mov %[lo], (%[r])\n\t"
      "mulx 8(%[b]), %[lo], %[high1]\n\t"
      "adcx 8(%[r]), %[lo]\n\t"
      "adox %[high0], %[lo]\n\t"
      "mov %[lo], 8(%[r])\n\t"
      "mulx 16(%[b]), %[lo], %[high0]\n\t"
      "adcx 16(%[r]), %[lo]\n\t"
      "adox %[high1], %[lo]\n\t"
      "mov %[lo], 16(%[r])\n\t"
      "mulx 24(%[b]), %[lo], %[high1]\n\t"
      "adcx 24(%[r]), %[lo]\n\t"
      "adox %[high0], %[lo]\n\t"
      "mov %[lo], 24(%[r])\n\t"
      "lea 32(%[b]), %[b]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -4(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[high1]\n\t"
      "adox %[lo], %[high1]\n\t"
      : [r] "+r"(r), [b] "+r"(b), [n] "+c"(n), [lo] "=&r"(lo), [high0] "=&r"(high0),
        [high1] "=&r"(high1)
      : "d"(a)
      : "cc", "memory");
  return high1;
}

}  // namespace load::mix::carry
