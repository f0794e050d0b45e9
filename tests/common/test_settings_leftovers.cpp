// Copies of the settings file that a save killed before its rename leaves beside the program:
// which names the start removes and which it leaves alone, on real files in a temp folder.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/ProfileSettings.h"
#include "common/SettingsLeftovers.h"

#include <QSaveFile>
#include <QtTest>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Ends the calling process the moment it renames a file: the kill between a save's temporary
// copy and its rename, exactly there. False when the filter cannot be set.
bool KillAtRename() {
#if defined(__x86_64__)
    // The filter checks the architecture first: on any other architecture it allows the call,
    // because syscall numbers differ between architectures. On x86_64 it loads the syscall number,
    // and rename, renameat and renameat2 jump 3, 2 and 1 steps ahead to the kill instruction.
    // Every other call reaches the allow just above it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    // The length is the instruction count, nine here. It must match the array, or the kernel reads
    // the wrong number of instructions.
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without privileges, a process may install a seccomp filter only after setting no_new_privs.
    // The filter then stays on this process for good, which is why the caller installs it only
    // inside a child.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    // Elsewhere there is no filter, and the caller skips the test.
    return false;
#endif
}

} // namespace

class TestSettingsLeftovers : public QObject {
    Q_OBJECT
private slots:
    // The rows expect a copy to be named "Echolotse.ini." followed by exactly six letters, upper
    // or lower case. Digits, a hyphen, five or seven characters, a missing dot, another case in
    // the file name or another file's name all leave the entry in place. So does a link, a folder
    // or a file owned by nobody, even when it carries a matching name.
    void leftovers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, link, folder, foreign (a file of nobody)
        QTest::addColumn<bool>("removed");
        QTest::newRow("copy of ours") << "Echolotse.ini.aBcxYq"
                                      << "file" << true;
        QTest::newRow("lower case only") << "Echolotse.ini.abcdef"
                                         << "file" << true;
        QTest::newRow("digits") << "Echolotse.ini.123456"
                                << "file" << false;
        QTest::newRow("five characters") << "Echolotse.ini.aBcxY"
                                         << "file" << false;
        QTest::newRow("seven characters") << "Echolotse.ini.aBcxYqz"
                                          << "file" << false;
        QTest::newRow("other characters") << "Echolotse.ini.aBc-Yq"
                                          << "file" << false;
        QTest::newRow("other case") << "echolotse.ini.aBcxYq"
                                    << "file" << false;
        QTest::newRow("other file's copy") << "Other.ini.aBcxYq"
                                           << "file" << false;
        QTest::newRow("no dot") << "Echolotse.iniaaBcxYq"
                                << "file" << false;
        QTest::newRow("the settings file") << "Echolotse.ini"
                                           << "file" << false;
        QTest::newRow("a link with the name") << "Echolotse.ini.aBcxYq"
                                              << "link" << false;
        QTest::newRow("a folder with the name") << "Echolotse.ini.aBcxYq"
                                                << "folder" << false;
        QTest::newRow("another user's file") << "Echolotse.ini.aBcxYq"
                                             << "foreign" << false;
    }
    void leftovers() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        // The link target lives in a second folder, so that a removal which followed the link
        // could not be mistaken for a removal of an entry in the scanned folder.
        TempFolder folder;
        TempFolder elsewhere;
        const QString settings = folder.File(QStringLiteral("Echolotse.ini"));
        WriteBytes(settings, "[Options]\r\nInterval=3\r\n");
        const QString path = folder.File(name);
        const QString target = elsewhere.File(QStringLiteral("keep.txt"));
        WriteBytes(target, "keep");
        // For the settings-file row, the path is the settings file itself, already written above,
        // so nothing else is created.
        if (kind == QLatin1String("file") && name != QLatin1String("Echolotse.ini"))
            WriteBytes(path, "[Options]\r\nInterval=1\r\n");
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(folder.Path()).mkdir(name));
        else if (kind == QLatin1String("foreign")) {
            WriteBytes(path, "x");
            // Giving a file to another owner needs the privilege to change ownership, so this row
            // expects the test to run with it.
            QCOMPARE(chown(QFile::encodeName(path).constData(), kNobodyId, kNobodyId), 0);
        }
        // The function returns how many copies it removed: 1 for a matching file, 0 for every
        // other row.
        QCOMPARE(RemoveLeftoverSettingsCopies(settings), removed ? 1 : 0);
        // QFileInfo::exists follows links, so isSymLink keeps a link counted as present even if
        // its target were gone.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        // Neither the settings file nor the link target may change, whichever row runs.
        QCOMPARE(ReadBytes(settings), QByteArray("[Options]\r\nInterval=3\r\n"));
        QCOMPARE(ReadBytes(target), QByteArray("keep"));
    }

    // The program's own save killed after it gave its temporary copy a name and before the
    // rename: that copy has the pattern above, and the start removes it and nothing else.
    void copyLeftByAKilledSave() {
        TempFolder folder;
        const QString settings = folder.File(QStringLiteral("Echolotse.ini"));
        WriteBytes(settings, "[Options]\r\nInterval=3\r\n");
        const int result = RunInChild([&] {
            // The filter goes into the child only, so the parent can still rename and remove files
            // afterwards.
            if (!KillAtRename())
                return 2;
            ProfileSettings profile;
            profile.WriteProfileString("Options", "Interval", "4", settings);
            return 0; // not killed: the save made no rename
        });
        if (result == 2)
            QSKIP("no seccomp filter on this machine");
        QCOMPARE(result, -1); // killed at the rename
        // Hidden is included so that a copy with a dot-leading name would still be listed.
        const QStringList before = QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden);
        // Exactly the settings file and one copy: the killed save left nothing else behind.
        QCOMPARE(before.size(), 2);
        // The copy is whichever of the two entries is not the settings file, since the order of
        // the list is not relied on.
        const QString copy = before.at(before.at(0) == QLatin1String("Echolotse.ini") ? 1 : 0);
        QVERIFY2(IsSettingsCopyName(QFile::encodeName(copy), "Echolotse.ini"), qPrintable(copy));
        // The copy already holds the new value 4, so the save wrote it completely before the
        // rename.
        QCOMPARE(ReadBytes(folder.File(copy)), QByteArray("[Options]\r\nInterval=4\r\n"));
        // After the removal, the settings file keeps the old value 3, because the killed save
        // never replaced it.
        QCOMPARE(RemoveLeftoverSettingsCopies(settings), 1);
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Echolotse.ini")});
        ProfileSettings profile;
        QCOMPARE(profile.ReadProfileString("Options", "Interval", "-1", settings), "3");
    }

    // Run as an ordinary user, a copy of another user (root) stays.
    void anotherUsersCopyStaysForAnOrdinaryUser() {
        TempFolder folder;
        // Removing a file needs write permission on its folder. Opening the folder to everyone
        // means only the copy's owner can be what keeps it.
        QCOMPARE(chmod(QFile::encodeName(folder.dir.path()).constData(), 0777), 0);
        const QString settings = folder.File(QStringLiteral("Echolotse.ini"));
        const QString copy = folder.File(QStringLiteral("Echolotse.ini.AbcXyz"));
        WriteBytes(copy, "x");
        // Run as nobody, the removal must report 0 copies removed.
        QCOMPARE(RunAsNobody([&] { return RemoveLeftoverSettingsCopies(settings); }), 0);
        QVERIFY(QFileInfo::exists(copy));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestSettingsLeftovers)
#include "test_settings_leftovers.moc"
