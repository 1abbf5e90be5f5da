/*
 * Builds the hadith text for the benchmark book from a fixed list of vowelled words.
 * vowelledArabicWords splits one space-separated literal into words. vowelArabicTexts walks every
 * kitaab, baab and hadith of a BookSource, drawing a length and then the words from one seeded
 * Mersenne Twister, so the same seed always yields the same book. Each hadith's arContent is
 * replaced in place: its number in an arabicnum marker, a dash, the words, an "r" after the fifth
 * word, and a closing full stop.
 */
#include "vowelledarabic.h"

#include <random>

// Splitting on single spaces with SkipEmptyParts means a doubled or trailing space where the
// literal's pieces meet yields no empty word.
QStringList vowelledArabicWords()
{
    return QString::fromUtf8("قَالَ رَسُولُ ٱللَّهِ ٱلصَّلَاةُ عَلَيْهِ وَسَلَّمَ عَنْ أَبِي هُرَيْرَةَ رَضِيَ عَنْهُ صَلَّى مِنْ إِلَىٰ عَلَىٰ "
                             "لَا مَا مَنْ فِي ٱلنَّبِيَّ يَقُولُ حَدَّثَنَا أَخْبَرَنَا سَمِعْتُ ٱلصَّلَاةِ ٱلزَّكَاةَ إِنَّمَا ٱلْأَعْمَالُ "
                             "بِٱلنِّيَّاتِ وَإِنَّمَا لِكُلِّ ٱمْرِئٍ نَوَىٰ فَمَنْ كَانَتْ هِجْرَتُهُ دُنْيَا يُصِيبُهَا أَوِ ٱمْرَأَةٍ "
                             "يَنْكِحُهَا صَامَ رَمَضَانَ إِيمَانًا وَٱحْتِسَابًا غُفِرَ لَهُ تَقَدَّمَ ذَنْبِهِ ٱلْمُسْلِمُ أَخُو ٱلْمُسْلِمِ "
                             "يَظْلِمُهُ وَلَا يُسْلِمُهُ ٱلدِّينُ ٱلنَّصِيحَةُ قُلْنَا لِمَنْ وَلِكِتَابِهِ وَلِرَسُولِهِ ٱلْجَنَّةَ ٱلنَّارِ "
                             "يَوْمَ ٱلْقِيَامَةِ وَقْتِهَا ٱلصَّدَقَةُ تُطْفِئُ ٱلْخَطِيئَةَ كَمَا يُطْفِئُ ٱلْمَاءُ ذَٰلِكَ هَٰذَا "
                             "ٱلرَّحْمَٰنِ ٱلرَّحِيمِ عَائِشَةَ عُمَرَ بْنِ ٱلْخَطَّابِ مُوسَىٰ عِيسَىٰ آمَنَ بِٱللَّهِ وَٱلْيَوْمِ ٱلْآخِرِ "
                             "فَلْيَقُلْ خَيْرًا أَوْ لِيَصْمُتْ ٱلطُّهُورُ شَطْرُ ٱلْإِيمَانِ وَٱلْحَمْدُ لِلَّهِ تَمْلَأُ ٱلْمِيزَانَ "
                             "وَسُبْحَانَ ٱلسَّمَاوَاتِ وَٱلْأَرْضِ ٱلصَّبْرُ ضِيَاءٌ وَٱلْقُرْآنُ حُجَّةٌ لَكَ عَلَيْكَ كُلُّ ٱلنَّاسِ "
                             "يَغْدُو فَبَائِعٌ نَفْسَهُ فَمُعْتِقُهَا مُوبِقُهَا ٱتَّقِ حَيْثُمَا كُنْتَ وَأَتْبِعِ ٱلسَّيِّئَةَ ٱلْحَسَنَةَ "
                             "تَمْحُهَا وَخَالِقِ بِخُلُقٍ حَسَنٍ")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void vowelArabicTexts(BookSource& book, quint32 seed)
{
    const QStringList words = vowelledArabicWords();
    // All randomness comes from this one generator in a fixed order: a length, then its words,
    // hadith by hadith. Reordering the calls or changing the book's shape changes the text
    // produced for the same seed.
    std::mt19937 random(seed);
    // Two draws are multiplied in word below. The product lies in [0, 1), so the index stays under
    // words.size(), and it falls below 0.25 about 60% of the time. For example, 0.5 × 0.5 with 200
    // words picks index 50.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Skewed towards the first words, as the narration formulas are in real collections.
    const auto word = [&] { return words.at(int(words.size() * unit(random) * unit(random))); };
    // The range is inclusive because random() % (high - low + 1) gives 0..high-low. between(20,
    // 70) therefore yields one of 51 counts, from 20 to 70.
    const auto between = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    for (auto& kitaab : book.kitaabs) {
        for (auto& baab : kitaab.baabs) {
            for (auto& hadith : baab.hadiths) {
                QStringList text;
                const int count = between(20, 70);
                for (int i = 0; i < count; ++i) {
                    text << word();
                    // i == 4 places the marker right after the fifth word. The minimum count of 20
                    // makes sure every hadith reaches it.
                    if (i == 4)
                        text << QStringLiteral("r"); // the blessing after the Prophet's name
                }
                // For hadith 12 with words w1 … wn this gives "<arabicnum>12</arabicnum> - w1 …
                // wn.".
                hadith.arContent = QStringLiteral("<arabicnum>%1</arabicnum> - ").arg(hadith.number)
                    + text.join(QLatin1Char(' ')) + QStringLiteral(".");
            }
        }
    }
}
