// One glyph of the icon font, addressed by its icon name ("book-open-variant").
import QtQuick 2.15
import "../js/MdIcons.js" as MdIcons

Text {
    property string name: ""
    property int size: 20

    text: MdIcons.glyph(name)
    font.family: MdIcons.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
