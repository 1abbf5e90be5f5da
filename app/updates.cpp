/*
 * Connects the update manager, which runs on the network thread, to the QML side. listenTo
 * re-emits the manager's signals as this object's own, converting the download counts to unsigned
 * values and a release's numeric version to text. checkForUpdates and applyUpdates only pass the
 * request to the network worker, and the outcome returns through those forwarded signals.
 * getSoftInfo builds the about page as HTML paragraphs under a bold line with the running version,
 * then converts the whole text to Latin when the interface uses that alphabet.
 */
#include "updates.h"
#include "applogging.h"
#include "logmacros.h"
#include "networktaskworker.h"
#include "programversion.h"
#include "uilanguage.h"
#include "updatemanager.h"
#include "updateprotocol.h"

Updates::Updates(NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_worker(worker)
{
}

void Updates::listenTo(UpdateManager* u)
{
    connect(u, &UpdateManager::updatesAreReady, this, &Updates::updatesAreReady);
    // The lambda only converts the manager's signed qlonglong counts to the qulonglong parameters
    // of updaterProgressChanged.
    connect(u, &UpdateManager::downloadProgress, this, [this](qlonglong processed, qlonglong total) {
        emit updaterProgressChanged(qulonglong(processed), qulonglong(total));
    });
    connect(u, &UpdateManager::downloadFailed, this, &Updates::updaterFailed);
    connect(u, &UpdateManager::upToDate, this, &Updates::updaterUpToDate);
    // The release arrives as a uint, and UpdateProtocol::versionText turns it into its text form,
    // such as "1.0.2", before QML sees it.
    connect(u, &UpdateManager::releaseFound, this,
        [this](uint version) { emit updaterReleaseFound(UpdateProtocol::versionText(version)); });
    connect(u, &UpdateManager::releaseNotesFound, this, &Updates::updaterReleaseNotes);
}

void Updates::checkForUpdates()
{
    // Only forwards the request; the check runs on the worker's side, and its result comes back
    // through the signals connected in listenTo.
    m_worker->checkForUpdates();
}

void Updates::applyUpdates()
{
    m_worker->applyUpdates();
}

QString Updates::getSoftInfo() const
{
    // Each body paragraph is indented and justified; %1 receives the paragraph's text.
    const QString paragraph = QStringLiteral("<p style='text-indent: 30px' align='justify'>%1</p>");
    // The bold first line carries ProgramVersion::text(), the same value that the version property
    // returns.
    QString text = QStringLiteral("<p style='text-indent: 30px'><b>") + tr("Жорий нашр: ") + ProgramVersion::text()
        + QStringLiteral("</p></b>");
    text += paragraph.arg(QStringLiteral(
        "«Равсал» – ҳадислар тўпламини ўзбек ва араб тилларида ўқиш учун дастур. Китоблар компьютерингизга бир марта "
        "юклаб олинади ва интернетсиз ўқилади."));
    text += paragraph.arg(QStringLiteral(
        "Дастурда китоблар, боблар ва ҳадислар бўйича юриш, матн ичида қидириш, хатчўплар қўйиш, ҳарф ўлчамини "
        "ўзгартириш ҳамда кирилл ва лотин ёзуви орасида бир зумда ўтиш мумкин."));
    text += paragraph.arg(QStringLiteral(
        "Тўпламга киритилган китоблар рўйхати ва уларнинг ҳолати «Китоблар» бўлимида кўрсатилади: сотиб олинган, "
        "юклаб олинган ва янгиланиши бор китоблар алоҳида белгиланади."));
    text += paragraph.arg(QStringLiteral(
        "Барча ҳуқуқлар ноширга тегишли. Китобларни нусхалаш ва тарқатиш фақат ношир рухсати билан амалга "
        "оширилади."));
    text += paragraph.arg(QStringLiteral("Ношир: «Вадрикс». Алоқа учун: info@vadrix.uz"));
    // Transliteration runs once over the finished HTML rather than over each paragraph, so the
    // version line and all the paragraphs switch alphabet together.
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(text) : text;
}

QString Updates::version() const
{
    return ProgramVersion::text();
}

QString Updates::getRevisionNumber() const
{
    lDebug(managerLog) << 0;
    return QString();
}
