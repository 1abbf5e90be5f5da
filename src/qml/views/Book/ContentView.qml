// Rich text of one intro article, appendix or book introduction, scrollable.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

Flickable {
    id: view
    // The shown rich text; the label gets it with its hit marks in the palette's colour.
    property string text: ""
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
        text: Theme.themedRichText(view.text)
        y: 24
        width: view.width - 64
        textFormat: Text.RichText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignJustify
        color: Theme.textColor
        font.pointSize: Theme.hadithSize
        onLinkActivated: manager.openExternalLink(link)
    }
}
