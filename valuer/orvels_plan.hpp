// The one scoring plan of the problem orvels: four groups over tests 1 to 17, 100 points in all.
// The valuer builds it from this table and the tests read the same table.
#pragma once

#include <array>
#include <cstdint>

#include "scoring_plan.hpp"

struct PlannedGroup {
    std::int32_t kind;
    std::uint32_t firstTest;
    std::uint32_t lastTest;
    std::int32_t maxScore;
    std::int32_t dependent;
};

// The last group counts only once groups 2 and 3 have both passed completely (30 + 30 = 60).
inline constexpr std::int32_t orvelsDependentGroupsEnabled = 1;
inline constexpr std::int32_t orvelsDependencyThreshold = 60;
inline constexpr std::int32_t orvelsMaxTotal = 100;

// In the order in which they are added; the first group is worth nothing whatever happens.
inline constexpr std::array<PlannedGroup, 4> orvelsGroups{{
    {AllOrNothing, 1, 2, 0, 0},
    {AllOrNothing, 3, 7, 30, 0},
    {AllOrNothing, 8, 12, 30, 0},
    {EvenSplit, 13, 17, 40, 1},
}};

// The plan as the table gives it; a group it rejects is left out, which isConsistent then shows.
inline ScoringPlan buildOrvelsPlan() {
    ScoringPlan plan(orvelsDependentGroupsEnabled, orvelsDependencyThreshold);
    for (const PlannedGroup& g : orvelsGroups) {
        plan.addGroup(TestGroup(g.kind, g.firstTest, g.lastTest, g.maxScore, ""), g.dependent);
    }
    return plan;
}
