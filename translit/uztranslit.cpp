/*
 * Defines the base converter's destructor and an identity transliterate that returns the text
 * unchanged.
 */
#include "uztranslit.h"

UzTranslit::~UzTranslit() = default;

QString UzTranslit::transliterate(const QString& text) const
{
    return text;
}
