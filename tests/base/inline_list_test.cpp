#include "base/inline_list.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kalvex {
namespace {

using List = InlineList<int, 2>;

// Every operation across the inline limit and back, checked against std::vector.
TEST(InlineList, KeepsItsEntriesAcrossTheInlineLimit) {
    List list;
    std::vector<int> expected;
    for (int i = 0; i < 9; ++i) {
        list.push_back(i);
        expected.push_back(i);
        ASSERT_EQ(list, expected) << i;
    }
    list.push_back(list[0]); // an entry of the list itself while it grows
    expected.push_back(0);
    EXPECT_EQ(list, expected);
    list.resize(3);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2}));
    list.resize(5, 7);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 7, 7}));
    list = {4};
    EXPECT_EQ(list, (std::vector<int>{4}));
    EXPECT_EQ(list.back(), 4);
}

// The rest of std::vector's interface that editing code uses, across the inline limit.
TEST(InlineList, InsertsErasesAndReversesAsAVector) {
    List list = {1, 2};
    std::vector<int> expected = {1, 2};
    list.insert(list.begin() + 1, 7); // grows to the heap
    expected.insert(expected.begin() + 1, 7);
    list.insert(list.end(), list[0]);
    expected.insert(expected.end(), 1);
    EXPECT_EQ(list, expected);
    list.erase(list.begin());
    expected.erase(expected.begin());
    EXPECT_EQ(list, expected);
    list.emplace_back(5);
    EXPECT_EQ(std::vector<int>(list.rbegin(), list.rend()), (std::vector<int>{5, 1, 2, 7}));
    list.erase(list.begin() + 1, list.end());
    EXPECT_EQ(list, (std::vector<int>{7}));
    EXPECT_THROW(list.at(1), std::out_of_range);
    List other = {3, 4, 5};
    list.swap(other);
    EXPECT_EQ(list, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(other, (std::vector<int>{7}));
}

TEST(InlineList, CopiesAndMovesInlineAndHeapLists) {
    for (const std::vector<int>& items : {std::vector<int>{}, {1, 2}, {1, 2, 3, 4, 5}}) {
        const List original(items);
        List copy = original;
        EXPECT_EQ(copy, items);
        List moved = std::move(copy);
        EXPECT_EQ(moved, items);
        EXPECT_TRUE(copy.empty());
        copy = moved; // a moved-from list is usable again
        EXPECT_EQ(copy, items);
        List assigned = {9, 9, 9};
        assigned = std::move(moved);
        EXPECT_EQ(assigned, items);
        EXPECT_EQ(static_cast<std::vector<int>>(assigned), items);
    }
}

} // namespace
} // namespace kalvex
