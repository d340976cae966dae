// Draws too large for memory: every single allocation above a cap fails in this program, as it
// would under a memory limit, with the same bytes on every machine. What cannot be held ends
// with Fail naming its size, never with an uncaught std::bad_alloc.
#include <vorplex>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "test_support.hpp"

namespace {

std::size_t allocationCap = static_cast<std::size_t>(-1);

void* cappedAllocation(std::size_t size) noexcept {
    if (size > allocationCap) return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

// Every form a standard library may call is replaced, so that no block is taken by one
// allocator and given back to another (a sanitizer's, say).
void* operator new(std::size_t size) {
    void* block = cappedAllocation(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return cappedAllocation(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return cappedAllocation(size);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

TEST(Allocation, WhatCannotBeHeldEndsWithFailNamingItsSize) {
    const struct {
        const char* label;
        std::function<void(random_t&)> draw;
        const char* console;
    } cases[] = {
        {"distinct", [](random_t& source) { source.distinct(100000000, 0, 1000000000); },
         "FAIL random_t::distinct(int k, long long a, long long b): can not hold k = 100000000 "
         "values in memory\n"},
        {"one long run", [](random_t& source) { pattern("a{100000000}").next(source); },
         "FAIL pattern::next(random_t& rnd): can not hold a string of 100000000 bytes in memory\n"},
        // The string grows past the cap only in the last node of the sequence.
        {"a sequence", [](random_t& source) { pattern("x{600000}y{600000}").next(source); },
         "FAIL pattern::next(random_t& rnd): can not hold a string of 1200000 bytes in memory\n"},
    };
    for (const auto& c : cases) {
        test_support::freshGlobals();
        random_t source{1};
        const test_support::Ending ending = test_support::runCapturingReport([&] {
            allocationCap = 1000000;
            c.draw(source);
        });
        allocationCap = static_cast<std::size_t>(-1);
        EXPECT_EQ(ending.console, c.console) << c.label;
        EXPECT_EQ(ending.exitCode, 3) << c.label;
    }
}

}  // namespace
