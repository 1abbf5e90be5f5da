/*
 * Reads the status-list shape of API answers: data.status is an array whose first element holds
 * errcode and msg. Missing pieces read as an empty object, so errcode falls back to -1.
 */
#include "apirequest.h"

#include <QJsonArray>
#include <QJsonValue>

QJsonObject ApiAnswer::status() const
{
    const QJsonArray list
        = document.object().value(QLatin1String("data")).toObject().value(QLatin1String("status")).toArray();
    return list.isEmpty() ? QJsonObject() : list.first().toObject();
}

int ApiAnswer::errcode() const
{
    const QJsonObject element = status();
    return element.contains(QLatin1String("errcode")) ? element.value(QLatin1String("errcode")).toInt(0) : -1;
}

QString ApiAnswer::statusMessage() const
{
    return status().value(QLatin1String("msg")).toString();
}

bool ApiAnswer::routeMissing() const
{
    return missingRouteStatuses().contains(httpStatus);
}

QList<int> missingRouteStatuses()
{
    // Not found, the method not allowed, not implemented.
    return { 404, 405, 501 };
}
