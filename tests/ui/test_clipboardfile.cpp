// Large clipboard contents go into a temporary file: every format reads
// back its bytes from there, through the clipboard too; small contents and
// contents that are no bytes stay as they were.
#include "ui/clipboardfile.h"
#include "ui/services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest>

using namespace Corvale;

namespace {

// A PDF's bytes under the two names the program puts it on the clipboard.
QMimeData* pdfOf(const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("com.adobe.pdf"), bytes);
    data->setData(QStringLiteral("application/pdf"), bytes);
    return data;
}

QByteArray bytesOf(qint64 n)
{
    QByteArray b(static_cast<qsizetype>(n), Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919) >> 5);
    return b;
}

}  // namespace

class TestClipboardFile : public QObject {
    Q_OBJECT
private slots:
    void largeContentsReadBackFromTheFile();
    void smallContentsAndPicturesStayInMemory();
    void theClipboardServesTheBytes();
};

void TestClipboardFile::largeContentsReadBackFromTheFile()
{
    const QByteArray bytes = bytesOf(kClipboardFileBytes / 2 + 1);  // both names together are large
    QMimeData* original = pdfOf(bytes);
    std::unique_ptr<QMimeData> kept(clipboardContentsInFile(original));
    QVERIFY(kept.get() != original);
    QCOMPARE(kept->formats(), QStringList({QStringLiteral("com.adobe.pdf"), QStringLiteral("application/pdf")}));
    QVERIFY(kept->hasFormat(QStringLiteral("application/pdf")));
    QVERIFY(kept->data(QStringLiteral("com.adobe.pdf")) == bytes);
    QVERIFY(kept->data(QStringLiteral("application/pdf")) == bytes);
    QVERIFY(kept->data(QStringLiteral("text/plain")).isEmpty());
}

void TestClipboardFile::smallContentsAndPicturesStayInMemory()
{
    QMimeData* small = pdfOf(bytesOf(1000));
    std::unique_ptr<QMimeData> keptSmall(clipboardContentsInFile(small));
    QCOMPARE(keptSmall.get(), small);

    auto* picture = new QMimeData;
    picture->setImageData(QImage(2000, 2000, QImage::Format_ARGB32));
    picture->setData(QStringLiteral("application/pdf"), bytesOf(kClipboardFileBytes));
    std::unique_ptr<QMimeData> keptPicture(clipboardContentsInFile(picture));
    QCOMPARE(keptPicture.get(), picture);
}

void TestClipboardFile::theClipboardServesTheBytes()
{
    resetServices();
    const QByteArray bytes = bytesOf(kClipboardFileBytes + 17);
    services().setClipboard(pdfOf(bytes));
    const QMimeData* onClipboard = QGuiApplication::clipboard()->mimeData();
    QVERIFY(onClipboard);
    QVERIFY(onClipboard->data(QStringLiteral("application/pdf")) == bytes);
    QGuiApplication::clipboard()->clear();
}

QTEST_MAIN(TestClipboardFile)
#include "test_clipboardfile.moc"
