/*
 * Holds the interface language as one process-wide atomic, starting at None.
 */
#include "uilanguage.h"

#include <atomic>

namespace {
std::atomic<int> language { UiLanguage::None };
}

int UiLanguage::current()
{
    return language.load(std::memory_order_relaxed);
}

void UiLanguage::setCurrent(int value)
{
    language.store(value, std::memory_order_relaxed);
}
