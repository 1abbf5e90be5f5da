// Rich text of one intro article, appendix or book introduction, scrollable.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

Flickable {
    id: view
    property alias text: body.text
    property int itemId: 0
    property alias body: body

    clip: true
    contentWidth: width
    contentHeight: body.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    function show(content, id) {
        itemId = id
        text = content
        contentY = 0
    }

    Label {
        id: body
        x: 32
        y: 24
        width: view.width - 64
        textFormat: Text.RichText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignJustify
        color: Theme.textColor
        font.pointSize: Theme.hadithSize
        onLinkActivated: {
            if (/^https?:/.test(link))
                Qt.openUrlExternally(link)
        }
    }
}
