#pragma once

#include <QString>

namespace platform::disk {

// The date and time for a name that sets a file aside ("yyyyMMdd-hhmmss"), from the C library:
// Qt's own date and time may be gone by the time a program ends.
QString AsideStamp();

// Renames the file at `path` out of the way, beside it, as "<path>.<label>-<stamp>" (with "-2",
// "-3", … should that name be taken), so that nothing that looks for it by its name takes it.
// The name it has now in *aside; what went wrong ("" when it was moved).
QString MoveAside(const QString& path, const QString& label, const QString& stamp, QString* aside);
// The same file given that name as well (a hard link), staying at `path` too: kept there as it
// is, whatever is put at `path` later.
QString KeepAside(const QString& path, const QString& label, const QString& stamp, QString* aside);

}  // namespace platform::disk
