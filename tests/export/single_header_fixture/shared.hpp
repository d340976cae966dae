/*
 * Gives both units one offset, guarded twice against repeated inclusion.
 */
#pragma once
#ifndef FIXTURE_SHARED_HPP
#define FIXTURE_SHARED_HPP
constexpr int sharedOffset = 100;
#endif
