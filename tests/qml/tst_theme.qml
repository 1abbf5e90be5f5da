import QtQuick 2.15
import QtTest 1.15
import "../../src/qml"

TestCase {
    name: "Theme"

    function test_isNumber_data() {
        return [
            { tag: "digits", value: "998901234567", expected: true },
            { tag: "leading plus", value: "+998901234567", expected: true },
            { tag: "two pluses", value: "++998", expected: false },
            { tag: "e-mail", value: "a@b.uz", expected: false },
            { tag: "inner blank", value: "99 890", expected: false },
            { tag: "empty", value: "", expected: false },
        ]
    }
    function test_isNumber(data) {
        compare(Theme.isNumber(data.value), data.expected)
    }

    function test_isUzbMobile_data() {
        return [
            { tag: "nine digits", value: "901234567", expected: true },
            { tag: "with country code", value: "998901234567", expected: true },
            { tag: "with plus", value: "+998931234567", expected: true },
            { tag: "no 9 after the code", value: "998801234567", expected: false },
            { tag: "too short", value: "90123456", expected: false },
            { tag: "too long", value: "9989012345678", expected: false },
            { tag: "letters", value: "90123456a", expected: false },
        ]
    }
    function test_isUzbMobile(data) {
        compare(Theme.isUzbMobile(data.value), data.expected)
    }

    function test_getMobile_data() {
        return [
            { tag: "short mobile with plus", value: "901234567", plus: true, expected: "+998901234567" },
            { tag: "short mobile without", value: "901234567", plus: false, expected: "998901234567" },
            { tag: "full mobile keeps last nine", value: "+998931234567", plus: false, expected: "998931234567" },
            { tag: "foreign number", value: "+79161234567", plus: true, expected: "+79161234567" },
            { tag: "foreign number without plus", value: "+79161234567", plus: false, expected: "79161234567" },
        ]
    }
    function test_getMobile(data) {
        compare(Theme.getMobile(data.value, data.plus), data.expected)
    }

    function test_compactPhone_data() {
        return [
            { tag: "brackets and dashes", value: "+998 (90) 123-45-67", expected: "+998901234567" },
            { tag: "spaces", value: " +998 90 123 45 67 ", expected: "+998901234567" },
            { tag: "dots", value: "90.123.45.67", expected: "901234567" },
            { tag: "plain", value: "998901234567", expected: "998901234567" },
            { tag: "e-mail as typed", value: " Ali.Valiev@mail.uz ", expected: "Ali.Valiev@mail.uz" },
            { tag: "letters keep everything", value: "90-12a", expected: "90-12a" },
            { tag: "only signs", value: "(-)", expected: "(-)" },
        ]
    }
    function test_compactPhone(data) {
        compare(Theme.compactPhone(data.value), data.expected)
    }

    function test_readablePhone_data() {
        return [
            { tag: "with plus", value: "+998935556677", expected: "+998 93 555 66 77" },
            { tag: "without plus", value: "998935556677", expected: "+998 93 555 66 77" },
            { tag: "e-mail", value: "a@b.uz", expected: "a@b.uz" },
            { tag: "foreign", value: "+79161234567", expected: "+79161234567" },
        ]
    }
    function test_readablePhone(data) {
        compare(Theme.readablePhone(data.value), data.expected)
    }

    function test_formatPrice_data() {
        return [
            { tag: "thousands", value: 45000, expected: "45\u00A0000" },
            { tag: "millions", value: 1250000, expected: "1\u00A0250\u00A0000" },
            { tag: "below a thousand", value: 900, expected: "900" },
            { tag: "free", value: 0, expected: "0" },
            { tag: "a stored text", value: "5000", expected: "5\u00A0000" },
            { tag: "not a number", value: "abc", expected: "0" },
        ]
    }
    function test_formatPrice(data) {
        compare(Theme.formatPrice(data.value), data.expected)
    }

    function test_htmlRemove_data() {
        return [
            { tag: "tags and blanks", value: "  <p>Иймон <b>китоби</b></p> ", expected: "Иймон китоби" },
            { tag: "attributes", value: "<font color='red' keyword>a</font>", expected: "a" },
            { tag: "plain", value: "abc", expected: "abc" },
            { tag: "line break between words", value: "Ютар иззатдагиси<br>китоби", expected: "Ютар иззатдагиси китоби" },
            { tag: "paragraphs", value: "<p>Биринчи</p><p>иккинчи</p>", expected: "Биринчи иккинчи" },
        ]
    }
    function test_htmlRemove(data) {
        compare(Theme.htmlRemove(data.value), data.expected)
    }

    function test_hadithSizeIsDefaultPlusStep() {
        var saved = Theme.hadithSize
        Theme.setHadithSize(3)
        compare(Theme.hadithSize, Theme.defaultSize + 3)
        compare(Theme.getHadithSize(), 3)
        Theme.setHadithSize(0)
        compare(Theme.hadithSize, Theme.defaultSize)
        Theme.hadithSize = saved
    }

    function test_clearHeader() {
        Theme.currentKitaab = "k"
        Theme.currentArabicBaab = "b"
        Theme.currentBaabComment = "c"
        Theme.clearHeader()
        compare(Theme.currentKitaab + Theme.currentArabicKitaab + Theme.currentKitaabComment
                + Theme.currentBaab + Theme.currentArabicBaab + Theme.currentBaabComment, "")
    }
}
