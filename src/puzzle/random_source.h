// RandomSource: the one random source of a play, injectable and seedable, with platform-independent
// range mapping and shuffling (the standard library's distributions differ between implementations).
//
// Draw order of a play (so that a seed reproduces it): each phase set-up shuffles the tile arts, then the
// shuffle of the groups makes |L| range draws, shuffles the candidate groups, the chosen group's positions
// and the takeable list, in that order; the shuffle item does the same without exclusions; the hint draws
// a board tile when no tray group qualifies and then shuffles its positions.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace croptangle::puzzle {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::uint64_t NextU64() = 0;

  // Uniform in [0, n), n >= 1, without modulo bias: draws below 2^64 mod n are rejected and drawn again.
  int Below(int n) {
    assert(n >= 1);
    const auto range = static_cast<std::uint64_t>(n);
    std::uint64_t r = NextU64();
    // The threshold 2^64 mod n is below n: only a draw below n needs it worked out (one division saved
    // on nearly every draw, the same draws accepted).
    if (r < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (r < threshold) r = NextU64();
    }
    return static_cast<int>(r % range);
  }

  // Fisher-Yates from the back: for i = size-1 down to 1, swap v[i] with v[Below(i + 1)].
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) {
      const auto j = static_cast<std::size_t>(Below(static_cast<int>(i)));
      std::swap(v[i - 1], v[j]);
    }
  }
};

// xoshiro256** seeded through splitmix64: fast, small state, the same sequence on every platform.
class Xoshiro256RandomSource final : public RandomSource {
 public:
  explicit Xoshiro256RandomSource(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (std::uint64_t& s : state_) {
      x += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      s = z ^ (z >> 31);
    }
  }

  std::uint64_t NextU64() override {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

}  // namespace croptangle::puzzle
