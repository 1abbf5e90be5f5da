// Qt Quick Test runner for the pure QML logic (tst_*.qml in this folder).
#include <QtQuickTest>

QUICK_TEST_MAIN(qmllogic)
