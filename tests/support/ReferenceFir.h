#pragma once

#include <cmath>
#include <deque>
#include <numbers>
#include <numeric>
#include <vector>

namespace virela::test {

// A half-band filter of 15 or 31 taps straight from the textbook, for the slow models that the fast code is held to.
class ReferenceFir {
public:
    explicit ReferenceFir(int length) : past_(length) {
        const double beta = length == 15 ? 7.0 : 4.0;
        const int reach = length / 2;
        for (int i = -reach; i <= reach; ++i) {
            const double sinc = i == 0 ? 0.5 : std::sin(i * std::numbers::pi / 2) / (i * std::numbers::pi);
            taps_.push_back(sinc * std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - 1.0 * i * i / (reach * reach))));
        }
        const double sum = std::accumulate(taps_.begin(), taps_.end(), 0.0);
        for (double& tap : taps_) tap /= sum;
    }

    double operator()(double x) {
        past_.pop_back();
        past_.push_front(x);
        return std::inner_product(taps_.begin(), taps_.end(), past_.begin(), 0.0);
    }

private:
    std::vector<double> taps_;
    std::deque<double> past_;
};

// Runs a process at twice the rate of its caller.
class ReferenceOversampler {
public:
    ReferenceOversampler(int length, bool keepFirst) : up_(length), down_(length), keepFirst_(keepFirst) {}

    double operator()(double x, auto process) {
        const double first = down_(process(up_(2.0 * x)));
        const double second = down_(process(up_(0.0)));
        return keepFirst_ ? first : second;
    }

private:
    ReferenceFir up_, down_;
    bool keepFirst_;
};

}  // namespace virela::test
