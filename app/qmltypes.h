// The C++ types that QML documents create or receive.
#pragma once

// Registers the QML types in their fixed order; call before the engine loads.
void registerQmlTypes();
