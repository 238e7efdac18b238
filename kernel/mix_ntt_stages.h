#pragma once

// The transform's vector stages, one template for every vector way: the
// butterflies a vector or more apart, forward before the scalar stages
// below them and back after them, and the 1/n at the end. `V` is a way's
// vector of lanes, made from the field (its constants), with
//   Word, Field, Reg, kLanes;
//   Load(const Word*), Store(Word*, Reg), Broadcast(Word);
//   Sum(u, v) and Difference(u, v), reduced below p; Times(a, b), the
//   Montgomery product.
// Included by each way's file, compiled for its instructions; its V lives
// in that file's unnamed namespace, so each instance stays in its file.

#include <cstddef>

#include "mix_ntt.h"

namespace load::mix::ntt {

inline void StagesBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below) {
  ForwardStagesBelow(a, n, field, below);
}
inline void StagesBelow(std::uint64_t* a, std::size_t n, const Field52& field, std::size_t below) {
  ForwardWideStagesBelow(a, n, field, below);
}
inline void InverseBelow(std::uint32_t* a, std::size_t n, const Field32& field, std::size_t below) {
  InverseStagesBelow(a, n, field, below);
}
inline void InverseBelow(std::uint64_t* a, std::size_t n, const Field52& field, std::size_t below) {
  InverseWideStagesBelow(a, n, field, below);
}

template <typename V>
void VectorForward(typename V::Word* a, std::size_t n, const typename V::Field& field) {
  const V v(field);
  for (std::size_t half = n / 2; half >= V::kLanes; half /= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += V::kLanes) {
        const auto x = V::Load(a + i + j);
        const auto y = V::Load(a + i + j + half);
        V::Store(a + i + j, v.Sum(x, y));
        V::Store(a + i + j + half,
                 v.Times(v.Difference(x, y), V::Load(field.forward.data() + half + j)));
      }
    }
  }
  StagesBelow(a, n, field, V::kLanes);
}

template <typename V>
void VectorInverse(typename V::Word* a, std::size_t n, const typename V::Field& field) {
  const V v(field);
  InverseBelow(a, n, field, V::kLanes);
  for (std::size_t half = V::kLanes; half < n; half *= 2) {
    for (std::size_t i = 0; i < n; i += 2 * half) {
      for (std::size_t j = 0; j < half; j += V::kLanes) {
        const auto x = V::Load(a + i + j);
        const auto y = v.Times(V::Load(a + i + j + half), V::Load(field.inverse.data() + half + j));
        V::Store(a + i + j, v.Sum(x, y));
        V::Store(a + i + j + half, v.Difference(x, y));
      }
    }
  }
  std::size_t k = 0;
  while ((std::size_t{1} << k) < n) ++k;
  const auto scale = V::Broadcast(field.scale[k]);
  for (std::size_t i = 0; i < n; i += V::kLanes) V::Store(a + i, v.Times(V::Load(a + i), scale));
}

}  // namespace load::mix::ntt
