// Audio-device dialog: device lists from the device files and the wave layer, its buttons and wave-in handler.
#include "AudioDeviceDialog.h"

#include "VoiceTestDialog.h"

#include "platform/os/Exception.h"
#include "platform/os/folders.h"
#include "platform/os/textlist.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/AudioDeviceDialog.form.h"

#include <QStringList>

using namespace zuvi::ui;
using namespace zuvi::audio;

TForm8* Form8 = nullptr;
QString (*TForm8::CurrentAccount)() = [] { return QString(); };

namespace {

const QString kDefaultDevice = QStringLiteral("Windows默认设备");
const QString kDisabled = QStringLiteral("禁用");

// The wave layer's devices of one direction: how many there are and the names that can be read.
struct DeviceList {
    UINT count = 0;
    QStringList names;
};

template<class Caps> DeviceList ReadDevices(UINT (*count)(), MMRESULT (*getCaps)(UINT, Caps*, UINT))
{
    DeviceList list;
    list.count = count();
    for (UINT i = 0; i < list.count; ++i) {
        Caps caps;
        if (getCaps(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) // an unreadable name is left out
            list.names << QString::fromUtf16(caps.szPname);
    }
    return list;
}

} // namespace

QString AudioDeviceFilePath(const QString& account, const QString& fileName)
{
    QString base = zuvi::os::accountFolder(account);
    if (!account.isEmpty())
        base.chop(1); // the account name and the file name are joined without a separator
    return base + fileName;
}

TForm8::TForm8(TComponent* Owner)
    : TForm(Owner)
{
    zuvi::forms::LoadLayout(this);

    zuvi::os::ensureDir(zuvi::os::dataFolder());
    // Both lists under one hold of the ALSA lock: the SIP library's sound-card set-up, which
    // takes it too, would otherwise come in between and keep this window waiting for the whole
    // creation of the library's core.
    auto alsa = LockAlsa();
    FillDeviceList(frxComboBox1, "audio.input", true);
    FillDeviceList(frxComboBox2, "audio.output", false);
}

void TForm8::FillDeviceList(TComboBox* box, const char* fileName, bool input)
{
    // The file: its lines are the items, its first line the text.
    const QString path = AudioDeviceFilePath(CurrentAccount(), QString::fromLatin1(fileName));
    if (zuvi::os::fileExists(path)) {
        // A device list far longer than any machine's (a file of some MiB) is read as unreadable.
        constexpr qint64 kDeviceListLimit = 4 << 20;
        zuvi::os::TextList file;
        file.load(path, kDeviceListLimit);
        box->Items()->Assign(file.lines); // one refresh of the box, whatever the length
        box->SetText(file.lines.isEmpty() ? kDefaultDevice : file.lines.first());
    } else {
        try {
            zuvi::os::ensureFile(path);
        } catch (const zuvi::Exception&) {
            // the devices are listed all the same
        }
        box->SetText(kDefaultDevice);
    }

    // The devices: they replace the file's lines; the text stays as set.
    const DeviceList devices = input ? ReadDevices(&waveInGetNumDevs, &waveInGetDevCapsW)
                                     : ReadDevices(&waveOutGetNumDevs, &waveOutGetDevCapsW);
    const QString text = box->Text();
    if (devices.count == 0) {
        box->Items()->Add(input ? QStringLiteral("没有发现声音输入设备") : QStringLiteral("没有发现声音输出设备"));
    } else {
        box->Items()->Clear();
        box->Items()->Add(kDefaultDevice);
        for (const QString& name : devices.names)
            box->Items()->Add(name);
        box->Items()->Add(kDisabled);
    }
    box->SetText(text);
}

void TForm8::ssSkinButton1Click(TObject*) { Hide(); }

void TForm8::ssSkinButton2Click(TObject*) { Close(); }

void TForm8::ssSkinButton3Click(TObject*) { }

// The guide opens the system's voice test.
void TForm8::ssSkinButton5Click(TObject*)
{
    if (Form16)
        Form16->Show();
}

void TForm8::OnClose(TObject*, TCloseAction&) { }

void TForm8::Dispatch(TWaveMessage& Message)
{
    if (Message.Msg == MM_WIM_DATA)
        RequeueWaveInBuffer(Message);
}

void TForm8::RequeueWaveInBuffer(TWaveMessage&)
{
    WAVEHDR* hdr = FWaveHdr[FWaveHdrIndex];
    FWaveResult = waveInAddBuffer(FWaveIn, hdr, sizeof(WAVEHDR));
    if (FWaveResult != MMSYSERR_NOERROR) {
        zuvi::ui::MessageBox(QStringLiteral("add buf failed!"));
        return;
    }
    SplitRecordedBuffer(hdr);
    FWaveHdrIndex = 1 - FWaveHdrIndex;
}

void TForm8::SplitRecordedBuffer(const WAVEHDR* hdr)
{
    if (!hdr)
        return;
    DWORD n = hdr->dwBytesRecorded / 2;
    if (n == 0)
        return;
    if (FWaveRingPos >= kRingSize)
        FWaveRingPos = 0;
    while (n != 0 && FWaveRingPos < kRingSize) {
        WAVEHDR& e = FWaveRing[FWaveRingPos];
        e = WAVEHDR{};
        e.lpData = hdr->lpData;
        if (n > 512) {
            e.dwBufferLength = 512;
            n -= 512;
        } else {
            e.dwBufferLength = n > 4 ? n - 4 : 0;
            n = 0;
        }
        ++FWaveRingPos;
    }
}
