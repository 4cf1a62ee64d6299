// Intake after decryption: any record image (with its marker) goes through the bitmap check,
// the amount in words and the insert into a real SQLite database, and is stored whole or
// refused with the intake's message; a second intake of the same image is "already stored".
#include "CheckIntake.h"
#include "TdataCashel.h"
#include "core/Error.h"
#include "record/CheckFileRecord.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

namespace {
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<TdataCashel> data;
    std::unique_ptr<CheckIntake> intake;
    Store() {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("Drafton.db")));
        data = std::make_unique<TdataCashel>(*db);
        intake = std::make_unique<CheckIntake>(*data, dir.filePath(QStringLiteral("Done")));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_intake";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Store store;

    QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    image.resize(TCheckFileRecord::Size, '\0');
    TCheckFileRecord record = TCheckFileRecord::fromBytes(image);
    record.setMarker();
    try {
        const CheckIntake::Outcome first = store.intake->StoreRecord(record);
        (void)first;
        // Stored or not, the same check never makes a second row.
        if (store.intake->StoreRecord(record) == CheckIntake::Outcome::Stored)
            __builtin_trap();
    } catch (const Error& e) {
        if (e.message() != CheckIntake::UnableToOpenMessage)
            __builtin_trap();
    }
    return 0;
}
