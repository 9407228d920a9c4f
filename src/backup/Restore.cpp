/*
 * Replaces the tables of a folder with those of a verified copy, so that an interrupted run can be
 * undone or finished later. The copy's files are first written beside the tables under a suffix,
 * and a marker file then divides the two outcomes: without it they are dropped, with it they are
 * renamed into place. recoverInterruptedRestore decides from the files on disk alone, so it serves
 * a later program start as well as restoreCopy's own early failures. Both work under the exclusive
 * program lock, which restoreCopy takes itself.
 */
#include "Restore.h"

#include "CopyFolder.h"
#include "FileLock.h"
#include "HotJournal.h"
#include "ProgramLock.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backup {

namespace {

// Every table file a store may have; a copy of an older store lacks the newer ones.
QStringList tableFiles()
{
    QStringList files;
    for (const store::TableDef *def : store::schema::storeTables())
        files << QString::fromLatin1(def->fileName);
    return files;
}

// SQLite's side files of a table; a leftover journal would be replayed into
// the restored file.
QStringList sideFiles(const QString &file)
{
    return {file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
            file + QStringLiteral("-shm")};
}

bool copyBytes(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so an earlier target goes first. Success includes the
    // flush, because the marker may only follow files that are complete on disk.
    QFile::remove(to);
    return QFile::copy(from, to) && syncFileToDisk(to);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool removeJournals(QDir data)
{
    // The removal stands before "&& ok", so one failure does not stop the rest from being tried.
    bool ok = true;
    for (const QString &file : tableFiles())
        for (const QString &side : sideFiles(file))
            if (data.exists(side))
                ok = data.remove(side) && ok;
    return ok;
}

} // namespace

QString recoverInterruptedRestore(const QString &dataDir, bool *failed)
{
    QDir data(dataDir);
    bool bad = false;
    QStringList pending;
    for (const QString &file : tableFiles())
        if (data.exists(file + QLatin1String(restoredSuffix)))
            pending << file;
    // Marker and pending files together give the state. A marker with nothing pending means the
    // stop came after the last rename, and only the clearing up is left; neither one means nothing
    // to do and an empty result.
    const bool marked = data.exists(QLatin1String(restoreMarkerName));
    QString done;
    if (marked) {
        // Every restored file was complete on disk before the marker was written.
        bad = !removeJournals(data);
        // replaceFile stands before "|| bad", so the remaining files are tried after a failure.
        // Those already renamed have lost their suffix and are not pending next time.
        for (const QString &file : pending)
            bad = !replaceFile(data.filePath(file + QLatin1String(restoredSuffix)),
                               data.filePath(file)) ||
                  bad;
        // The marker stays until every rename has worked. If it went after two of four files, the
        // next recovery would drop the other two and leave a mix of old and new tables.
        if (!bad)
            bad = !data.remove(QLatin1String(restoreMarkerName));
        done = bad ? QStringLiteral("Não foi possível terminar a restauração interrompida em "
                                    "\"%1\".")
                         .arg(native(dataDir))
                   : QStringLiteral("Uma restauração interrompida foi terminada em \"%1\".")
                         .arg(native(dataDir));
    } else if (!pending.isEmpty()) {
        // Interrupted before any table was touched: drop what it wrote.
        for (const QString &file : pending)
            bad = !data.remove(file + QLatin1String(restoredSuffix)) || bad;
        done = QStringLiteral("Uma restauração interrompida foi desfeita em \"%1\"; as tabelas "
                              "ficaram como estavam.")
                   .arg(native(dataDir));
    }
    if (failed)
        *failed = bad;
    return done;
}

RestoreResult restoreCopy(const QString &copyDir, const QString &dataDir,
                          const RestoreOptions &options)
{
    // refuse() returns this same object, so a failure still carries the steps and the safety
    // copy's path gathered so far.
    RestoreResult r;
    QDir data(dataDir);
    auto refuse = [&r](const QString &why) {
        r.ok = false;
        r.message = why;
        return r;
    };
    if (!data.exists())
        return refuse(QStringLiteral("A pasta \"%1\" não existe.").arg(native(dataDir)));
    const QString problem = verifyCopy(copyDir);
    if (!problem.isEmpty())
        return refuse(QStringLiteral("A cópia \"%1\" não pode ser restaurada: %2. Nada foi "
                                     "alterado.")
                          .arg(native(copyDir), problem));

    // Held until the function returns, on every path, by the destructor.
    FileLock lock(data.filePath(QLatin1String(programLockName)));
    if (!lock.tryLockExclusive() && !lock.busy())
        return refuse(lockFileRefusal(lock) + QStringLiteral(" Nada foi alterado."));
    if (!lock.isLocked())
        return refuse(QStringLiteral("O programa está aberto em \"%1\" (%2). Feche-o em todos "
                                     "os computadores e tente de novo. Nada foi alterado.")
                          .arg(native(dataDir), lock.error()));
    // An earlier restore is settled before anything is saved or written, so its leftover files
    // cannot mix with this copy's.
    bool recoveryFailed = false;
    const QString recovered = recoverInterruptedRestore(dataDir, &recoveryFailed);
    if (!recovered.isEmpty())
        r.steps << recovered;
    if (recoveryFailed)
        return refuse(recovered);
    // A crash's half-made change is undone first, so that the safety copy
    // holds tables that open (and can be restored like any copy).
    const QString journal = rollBackHotJournals(dataDir);
    if (!journal.isEmpty())
        return refuse(journal + QStringLiteral(". Nada foi alterado."));
    // Counts calls of stopHere(), not the numbered stages. With four files in the copy, 1 is the
    // safety copy, 2 to 5 the files written, 6 the marker and 7 to 10 the renames; -1 never
    // matches. Stopping leaves the folder as it is, with ok false and no recovery, much as a crash
    // would.
    int step = 0;
    auto stopHere = [&] { return ++step == options.stopAfterStep; };

    // 1. Whatever the current tables hold, damaged or not, is kept as bytes.
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    const QString safety =
        freshCopyPath(defaultCopiesFolder(dataDir), now, QLatin1String(safetySuffix));
    if (!QDir().mkpath(safety))
        return refuse(QStringLiteral("Não foi possível criar a pasta \"%1\" para guardar as "
                                     "tabelas atuais. Nada foi alterado.")
                          .arg(native(safety)));
    // The side files go along under their own names, since SQLite finds them by the table file's
    // name. A failure here has touched only the safety folder.
    for (const QString &file : tableFiles())
        for (const QString &name : QStringList{file} + sideFiles(file))
            if (data.exists(name) && !copyBytes(data.filePath(name), QDir(safety).filePath(name)))
                return refuse(QStringLiteral("Não foi possível guardar %1 em \"%2\". Nada foi "
                                             "alterado.")
                                  .arg(name, native(safety)));
    // Tables that are whole can be restored from there like any copy.
    QList<QPair<QString, qint64>> rows;
    // Counts only the tables that isFirstFour accepts; newer ones may be missing without spoiling
    // the copy.
    int whole = 0;
    for (const store::TableDef *def : store::schema::storeTables()) {
        qint64 count = -1;
        const QString table = QString::fromLatin1(def->tableName);
        const QString file = QDir(safety).filePath(QString::fromLatin1(def->fileName));
        if (!store::schema::isFirstFour(*def) && !QFileInfo::exists(file))
            continue;
        if (checkTableFile(file, table, -1, &count).isEmpty()) {
            rows.append({table, count});
            whole += store::schema::isFirstFour(*def) ? 1 : 0;
        }
    }
    // One damaged required table is enough to leave the manifest out, while the saved bytes stay.
    // Newer tables that passed are listed in it too.
    if (whole == int(store::schema::all().size()))
        writeManifest(safety, rows, now);
    r.safetyCopy = safety;
    r.steps << QStringLiteral("As tabelas atuais foram guardadas em \"%1\".").arg(native(safety));
    if (stopHere())
        return r;

    // 2. The copy's files beside the tables, under names SQLite never opens.
    for (const QString &file : tableFiles()) {
        // Kept in the same folder as the table, so the later replacement is a rename within one
        // file system.
        const QString target = data.filePath(file + QLatin1String(restoredSuffix));
        // A newer table the copy does not have is left as it is.
        if (!QFileInfo::exists(QDir(copyDir).filePath(file)))
            continue;
        if (!copyBytes(QDir(copyDir).filePath(file), target)) {
            // No marker exists yet, so this call takes the undo branch and removes the files
            // written so far.
            recoverInterruptedRestore(dataDir);
            return refuse(QStringLiteral("Não foi possível gravar %1 em \"%2\". Nada foi "
                                         "alterado.")
                              .arg(file, native(dataDir)));
        }
        if (stopHere())
            return r;
    }

    // 3. From here on an interruption is finished, not undone.
    {
        QFile marker(data.filePath(QLatin1String(restoreMarkerName)));
        if (!marker.open(QIODevice::WriteOnly) ||
            marker.write(QDir::toNativeSeparators(copyDir).toUtf8() + '\n') < 0 ||
            !marker.flush()) {
            // The marker has to go before the recovery call: if it were still there, recovery
            // would put the new files in place while the message says nothing was changed. It is
            // closed first because Windows may refuse to remove an open file.
            marker.close();
            marker.remove();
            recoverInterruptedRestore(dataDir);
            return refuse(QStringLiteral("Não foi possível gravar em \"%1\". Nada foi alterado.")
                              .arg(native(dataDir)));
        }
        marker.close();
        syncFileToDisk(marker.fileName());
    }
    if (stopHere())
        return r;

    // 4. and 5.
    if (!removeJournals(data))
        return refuse(QStringLiteral("Não foi possível apagar os arquivos -journal em \"%1\"; a "
                                     "restauração será terminada quando o programa for aberto.")
                          .arg(native(dataDir)));
    for (const QString &file : tableFiles()) {
        if (!data.exists(file + QLatin1String(restoredSuffix)))
            continue;
        // A failure leaves the marker and the files not yet renamed, with no attempt to go back.
        // The next recovery under the exclusive lock carries on from there.
        if (!replaceFile(data.filePath(file + QLatin1String(restoredSuffix)), data.filePath(file)))
            return refuse(QStringLiteral("Não foi possível substituir %1; a restauração será "
                                         "terminada quando o programa for aberto.")
                              .arg(file));
        if (stopHere())
            return r;
    }

    // 6.
    data.remove(QLatin1String(restoreMarkerName));
    // Reached only after each file written beside the tables has been renamed; the early returns
    // for tests leave ok false.
    r.ok = true;
    r.steps << QStringLiteral("As tabelas de \"%1\" foram restauradas da cópia \"%2\".")
                   .arg(native(dataDir), native(copyDir));
    return r;
}

} // namespace backup
