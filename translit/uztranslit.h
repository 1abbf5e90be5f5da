// Common interface of the two Uzbek alphabet converters.
#pragma once

#include <QString>

class UzTranslit
{
public:
    UzTranslit() = default;
    virtual ~UzTranslit();

    // Returns the converted copy of text; the base converter changes nothing.
    virtual QString transliterate(const QString& text) const;

private:
    Q_DISABLE_COPY(UzTranslit)
};
