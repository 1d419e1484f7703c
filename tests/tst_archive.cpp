// The archive on real SQLite files in a folder of each test's own: kept and
// read back by another connection, a newer file refused untouched, a full
// disk, and a process killed at random moments while it archives; and the
// engine sending to a lab's server that hangs, or stops during a transfer.
#include "CArchive.h"
#include "CQuorvanta.h"
#include "CReadOut.h"
#include "PinnedPorts.h"
#include "support/Files.h"
#include "support/PostgresServer.h"
#include "support/Replies.h"
#include "support/Sqlite.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using ReplyFrame::Family;

namespace
{
// The largest reply a read-out holds: 253 pages of 32 VX-nn records.
constexpr int LargestPages = 253;

CArchive::Transfer Largest()
{
    CArchive::Transfer t;
    t.time = QDateTime::currentDateTimeUtc();
    t.station = QStringLiteral("bench-3");
    t.user = QStringLiteral("inspector");
    t.program = QStringLiteral("Parvesta");
    t.version = QStringLiteral("3.0");
    t.port = QStringLiteral("COM7");
    t.device = QStringLiteral("/dev/ttyACM0");
    t.family = QStringLiteral("VX-nn");
    t.records = ReplyBuilder::GeneratedSet(Family::VXnn, LargestPages * 32);
    t.reply = ReplyBuilder::Frame(Family::VXnn, t.records);
    t.pagesAnnounced = t.pagesReceived = LargestPages;
    return t;
}

const QString NotReachable =
    QStringLiteral("Archived on this PC; the lab archive is not reachable: ");
const QString ServerCounts =
    QStringLiteral("SELECT count(*), count(DISTINCT id), sum(measurements) FROM transfers");
} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString File() const { return dir->filePath(QStringLiteral("sub/archive.sqlite")); }

    // An engine as the window has it, archiving into File() and sending to
    // address; made before any ports folder of the test, which an installed
    // engine would replace with its own.
    std::unique_ptr<CQuorvanta> Engine(const QString& address) const
    {
        auto engine = std::make_unique<CQuorvanta>();
        engine->writesSettings = false;
        engine->archivePath = File();
        engine->archiveServer = address;
        return engine;
    }
    int Pending() const
    {
        return Look(File()).One("SELECT count(*) FROM transfers WHERE sent = 0").toInt();
    }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    void keptAndReadBack_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("complete");
        QTest::newRow("VX-nn complete") << "VX-nn" << 90 << true;
        QTest::newRow("TR-620 partial") << "TR-620" << 64 << false;
        QTest::newRow("virtual device, no bytes") << "VirtualDevice" << 335 << true;
    }
    void keptAndReadBack()
    {
        QFETCH(QString, family);
        QFETCH(int, count);
        QFETCH(bool, complete);
        CArchive::Transfer kept = Largest();
        kept.family = family;
        const Family f = family == "TR-620" ? Family::TR620 : Family::VXnn;
        kept.records = ReplyBuilder::GeneratedSet(f, count);
        kept.reply =
            family == "VirtualDevice" ? QByteArray() : ReplyBuilder::Frame(f, kept.records);
        kept.complete = complete;
        kept.pagesAnnounced = complete ? 3 : 5;
        kept.pagesReceived = 3;
        {
            CArchive archive(File());
            QVERIFY2(archive.Store(&kept), qPrintable(archive.Error()));
            QVERIFY(!kept.id.isEmpty());
            QVERIFY(archive.RecordSave(kept.id, "/home/u/a.csv", "csv", kept.time.addSecs(5)));
            QVERIFY(archive.RecordSave(kept.id, "/home/u/a.xlsx", "xlsx", kept.time.addSecs(9)));
        }
        // Another archive of the same file, and a second one open beside it.
        CArchive first(File()), second(File());
        CArchive::Transfer other = Largest();
        QVERIFY2(second.Store(&other), qPrintable(second.Error()));
        QVERIFY(other.id != kept.id);
        QVector<CArchive::Entry> entries;
        QVERIFY(first.List(&entries));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].id, kept.id);
        QCOMPARE(entries[0].family, family);
        QCOMPARE(entries[0].measurements, count);
        QCOMPARE(entries[0].complete, complete);
        QCOMPARE(entries[0].time, kept.time);
        QCOMPARE(entries[1].measurements, LargestPages * 32);

        CArchive::Transfer back;
        QVERIFY(first.Load(kept.id, &back));
        QCOMPARE(back.time, kept.time);
        QCOMPARE(back.time.timeSpec(), Qt::UTC);
        for (const auto& [got, want] :
             {std::pair(back.station, kept.station), std::pair(back.user, kept.user),
              std::pair(back.program, kept.program), std::pair(back.version, kept.version),
              std::pair(back.port, kept.port), std::pair(back.device, kept.device),
              std::pair(back.family, kept.family)})
            QCOMPARE(got, want);
        QCOMPARE(back.pagesAnnounced, kept.pagesAnnounced);
        QCOMPARE(back.pagesReceived, 3);
        QCOMPARE(back.reply, kept.reply);
        QCOMPARE(int(back.records.size()), count);
        for (std::size_t i = 0; i < back.records.size(); ++i)
        {
            const CMeasurement& a = back.records[i];
            const CMeasurement& b = kept.records[i];
            QVERIFY2(a.group == b.group && a.cell == b.cell && a.value == b.value &&
                         a.divisor == b.divisor && a.kind == b.kind && a.unit == b.unit,
                     qPrintable(QString::number(i)));
        }
        QStringList files;
        QVERIFY(first.Saves(kept.id, &files));
        QCOMPARE(files, QStringList({"/home/u/a.csv", "/home/u/a.xlsx"}));
        QVERIFY(!first.Load(QStringLiteral("no-such-id"), &back));

        Look look(File());
        QCOMPARE(look.One("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(look.One("SELECT version FROM schema").toInt(), CArchive::SchemaVersion);
    }

    // A file without the archive's tables (an empty one, or a database of
    // something else) gets them; one that is no database, or an archive of a
    // newer version, is refused untouched.
    void filesWithoutTheTables_data()
    {
        QTest::addColumn<QByteArray>("content"); // "@newer": an archive of version 99
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("why"); // what a refusal says besides the file's name
        QTest::newRow("empty file") << QByteArray() << true << QString();
        QTest::newRow("not a database")
            << QByteArray("Group;Cell\r\n1;1\r\n") << false << QString();
        QTest::newRow("newer archive")
            << "@newer"_qba << false << "newer version of the program (archive version 99";
    }
    void filesWithoutTheTables()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, taken);
        QFETCH(QString, why);
        QVERIFY(QDir().mkpath(dir->filePath("sub")));
        if (content == "@newer")
        {
            CArchive::Transfer t = Largest();
            QVERIFY(CArchive(File()).Store(&t));
            Look look(File());
            QVERIFY(look.Do("UPDATE schema SET version = 99"));
            QVERIFY(look.Do("PRAGMA journal_mode=DELETE")); // everything in the file itself
        }
        else
            WriteFile(File(), content);
        const QByteArray before = ReadFile(File());
        CArchive archive(File());
        CArchive::Transfer t = Largest();
        QCOMPARE(archive.Store(&t), taken);
        QVector<CArchive::Entry> entries;
        QCOMPARE(archive.List(&entries), taken);
        if (taken)
        {
            QCOMPARE(entries.size(), 1);
            return;
        }
        QVERIFY(!archive.Open());
        QVERIFY2(archive.Error().contains(File()) && archive.Error().contains(why),
                 qPrintable(archive.Error()));
        QCOMPARE(ReadFile(File()), before);
        QVERIFY(!QFile::exists(File() + "-wal"));
    }

    void notWritable_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("folder not writable") << false;
    }
    void notWritable()
    {
        QFETCH(bool, fullDisk);
        CArchive::Transfer first = Largest();
        first.records.resize(10);
        {
            CArchive archive(File());
            QVERIFY(archive.Store(&first));
        }
        CArchive archive(File());
        CArchive::Transfer big = Largest();
        if (fullDisk)
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(!archive.Store(&big));
        }
        else
        {
            if (::geteuid() == 0)
                QSKIP("root writes into any folder");
            CArchive elsewhere(dir->filePath("locked/archive.sqlite"));
            QVERIFY(QDir().mkpath(dir->filePath("locked")));
            QFile::setPermissions(dir->filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
            QVERIFY(!elsewhere.Store(&big));
            QVERIFY2(elsewhere.Error().contains("locked/archive.sqlite"),
                     qPrintable(elsewhere.Error()));
            return;
        }
        QVERIFY2(!archive.Error().isEmpty(), "a refusal says why");
        // What was there stays, and the refused transfer left nothing.
        QVector<CArchive::Entry> entries;
        QVERIFY(archive.List(&entries));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].id, first.id);
        Look look(File());
        QCOMPARE(look.One("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(look.One("SELECT count(*) FROM records").toInt(), 10);
    }

    void killedWhileArchiving()
    {
        constexpr int Kills = 50;
        const CArchive::Transfer largest = Largest();
        // The kills fall from before the file is made to past the second
        // transfer, measured on this machine as it is loaded now.
        QElapsedTimer clock;
        clock.start();
        {
            CArchive archive(dir->filePath("measure.sqlite"));
            CArchive::Transfer t = largest;
            QVERIFY2(archive.Store(&t), qPrintable(archive.Error()));
        }
        const int storeSpanUs = int(std::max<qint64>(20, 3 * clock.elapsed()) * 1000);
        QRandomGenerator random(20261207);
        int storedSomewhere = 0;
        for (int round = 0; round < Kills; ++round)
        {
            // A fresh file now and then: its making is a moment to be killed in too.
            if (round % 10 == 0)
                for (const char* end : {"", "-wal", "-shm"})
                    QFile::remove(File() + end);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0)
            {
                CArchive archive(File());
                for (int n = 0; n < 2; ++n)
                {
                    CArchive::Transfer t = largest;
                    archive.Store(&t);
                }
                ::pause();
            }
            // From before the file is made to the end of the second transfer.
            ::usleep(useconds_t(random.bounded(1, storeSpanUs)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));

            Look look(File());
            QCOMPARE(look.One("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            // Every transfer there has every one of its records.
            QCOMPARE(look.One("SELECT count(*) FROM transfers t WHERE measurements <>"
                              " (SELECT count(*) FROM records r WHERE r.transfer = t.id)")
                         .toInt(),
                     0);
            QCOMPARE(look.One("SELECT count(*) FROM records WHERE transfer NOT IN"
                              " (SELECT id FROM transfers)")
                         .toInt(),
                     0);
            storedSomewhere =
                std::max(storedSomewhere, look.One("SELECT count(*) FROM transfers").toInt());
        }
        QVERIFY2(storedSomewhere > 0, "no kill came after a whole transfer");
        // And the archive goes on taking transfers.
        CArchive archive(File());
        CArchive::Transfer t = largest;
        QVERIFY2(archive.Store(&t), qPrintable(archive.Error()));
    }

    // Addresses of a lab's server: the form read strictly, anything else
    // refused with a message that shows the form.
    void serverAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("parsed"); // host, port, database, user; empty: refused
        QTest::newRow("host and database")
            << "postgresql://lab-db/readings" << QStringList{"lab-db", "5432", "readings", ""};
        QTest::newRow("port and user") << "postgresql://10.0.0.7:6432/qc?user=bench_3"
                                       << QStringList{"10.0.0.7", "6432", "qc", "bench_3"};
        QTest::newRow("IPv6") << "postgresql://[::1]:5433/qc"
                              << QStringList{"::1", "5433", "qc", ""};
        // No database, a port too large or zero, a password, another option or
        // scheme, a space, an empty user.
        for (const char* refused :
             {"postgresql://lab-db", "postgresql://lab-db:70000/qc", "postgresql://lab-db:0/qc",
              "postgresql://u:secret@lab-db/qc", "postgresql://lab-db/qc?sslmode=disable",
              "mysql://lab-db/qc", "postgresql://lab db/qc", "postgresql://lab-db/qc?user="})
            QTest::newRow(refused) << refused << QStringList();
    }
    void serverAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, parsed);
        CArchive::Server server;
        QString why;
        QCOMPARE(CArchive::ParseServer(address, &server, &why), !parsed.isEmpty());
        if (parsed.isEmpty())
        {
            QVERIFY2(why.contains(address), qPrintable(why));
            // Nothing is tried with a bad address, and nothing breaks.
            CArchive archive(address);
            CArchive::Transfer t = Largest();
            QCOMPARE(archive.Store(&t), false);
            QVERIFY(!archive.Error().isEmpty());
            return;
        }
        QCOMPARE(
            QStringList({server.host, QString::number(server.port), server.database, server.user}),
            parsed);
    }

    // A file of the first archive version gets the identify answer and the
    // mark of what the lab's server has; every transfer in it is kept.
    void firstVersionBroughtUpToDate()
    {
        QVERIFY(QDir().mkpath(dir->filePath("sub")));
        const std::vector<CMeasurement> records = ReplyBuilder::GeneratedSet(Family::TR620, 50);
        {
            Look look(File());
            QSqlQuery query(look.db);
            for (const char* statement : {
                     "CREATE TABLE schema (version INTEGER NOT NULL)",
                     "INSERT INTO schema VALUES (1)",
                     "CREATE TABLE transfers (id TEXT PRIMARY KEY, station TEXT NOT NULL,"
                     " time TEXT NOT NULL, user TEXT, program TEXT, version TEXT, port TEXT,"
                     " device TEXT, family TEXT, pages_announced INTEGER, pages_received INTEGER,"
                     " complete INTEGER, measurements INTEGER NOT NULL, reply BLOB,"
                     " UNIQUE (station, time, id))",
                     "CREATE TABLE records (transfer TEXT NOT NULL REFERENCES transfers(id) ON"
                     " DELETE CASCADE, position INTEGER NOT NULL, grp INTEGER, cell INTEGER,"
                     " value INTEGER, divisor INTEGER, kind INTEGER, unit INTEGER, decimals"
                     " INTEGER, PRIMARY KEY (transfer, position)) WITHOUT ROWID",
                     "CREATE TABLE saves (transfer TEXT NOT NULL REFERENCES transfers(id) ON"
                     " DELETE CASCADE, path TEXT NOT NULL, format TEXT NOT NULL, time TEXT NOT"
                     " NULL)",
                     "CREATE INDEX transfers_by_time ON transfers (time)",
                     "INSERT INTO transfers VALUES ('a1', 'bench-1', '2026-03-01T08:00:00.000Z',"
                     " 'ann', 'Parvesta', '3.0', 'COM3', '/dev/ttyS2', 'TR-620', 2, 2, 1, 50,"
                     " x'0102')",
                     "INSERT INTO transfers VALUES ('b2', 'bench-1', '2026-03-02T08:00:00.000Z',"
                     " 'ann', 'parvesta-cli', '3.0', 'COM3', '/dev/ttyS2', 'VX-nn', 4, 1, 0, 0,"
                     " x'03')",
                 })
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            QVERIFY(query.prepare("INSERT INTO records VALUES ('a1', ?, ?, ?, ?, ?, ?, ?, 0)"));
            for (std::size_t i = 0; i < records.size(); ++i)
            {
                const CMeasurement& r = records[i];
                for (const QVariant& v :
                     {QVariant(int(i)), QVariant(r.group), QVariant(r.cell), QVariant(r.value),
                      QVariant(r.divisor), QVariant(r.kind), QVariant(r.unit)})
                    query.addBindValue(v);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
        }
        CArchive archive(File());
        QVERIFY2(archive.Open(), qPrintable(archive.Error()));
        QVector<CArchive::Entry> entries;
        QVERIFY(archive.List(&entries));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].id, QStringLiteral("a1"));
        QCOMPARE(entries[1].complete, false);
        CArchive::Transfer back;
        QVERIFY(archive.Load("a1", &back));
        QCOMPARE(back.identify, QString());
        QCOMPARE(back.reply, QByteArray("\x01\x02"));
        QCOMPARE(int(back.records.size()), 50);
        QCOMPARE(back.records[49].value, records[49].value);
        // Kept before any server was named: both wait to be sent.
        QStringList pending;
        QVERIFY(archive.Pending(&pending));
        QCOMPARE(pending, QStringList({"a1", "b2"}));
        QVERIFY(archive.MarkSent("a1"));
        QVERIFY(archive.Pending(&pending));
        QCOMPARE(pending, QStringList({"b2"}));

        CArchive::Transfer identified = Largest();
        identified.identify = QStringLiteral("ZELTRA OMNI");
        QVERIFY(archive.Store(&identified));
        QVERIFY(archive.Load(identified.id, &back));
        QCOMPARE(back.identify, QStringLiteral("ZELTRA OMNI"));
        Look look(File());
        QCOMPARE(look.One("SELECT version FROM schema").toInt(), CArchive::SchemaVersion);
        QCOMPARE(look.One("SELECT count(*) FROM records").toInt(), 50 + LargestPages * 32);
        QCOMPARE(look.One("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    // The lab's server keeps what a station sends once, however often and
    // by however many connections it is sent, and reads back what was kept.
    void serverKeepsEachTransferOnce()
    {
        START_LAB_SERVER(server);

        CArchive local(File());
        CArchive::Transfer kept = Largest();
        kept.identify = QStringLiteral("ZELTRA OMNI");
        QVERIFY(local.Store(&kept));
        CArchive::Transfer small = Largest();
        small.records.resize(10);
        small.complete = false;
        QVERIFY(local.Store(&small));
        {
            CArchive first(server.Url()), second(server.Url());
            QVERIFY2(first.Open(), qPrintable(first.Error()));
            QElapsedTimer sending;
            sending.start();
            QVERIFY2(first.Send(kept), qPrintable(first.Error()));
            qInfo() << "the largest transfer sent in" << sending.elapsed() << "ms";
            QVERIFY2(second.Send(kept), qPrintable(second.Error()));
            QVERIFY(second.Send(small));
            QVERIFY(first.Send(small));
        }
        QCOMPARE(server.Ask("SELECT count(*), sum(measurements) FROM transfers"),
                 QStringLiteral("2|%1").arg(LargestPages * 32 + 10));
        QCOMPARE(server.Ask("SELECT count(*), count(DISTINCT (transfer, position)) FROM records"),
                 QStringLiteral("%1|%1").arg(LargestPages * 32 + 10));
        QCOMPARE(server.Ask("SELECT version FROM schema"),
                 QString::number(CArchive::SchemaVersion));

        CArchive lab(server.Url());
        QVector<CArchive::Entry> entries;
        QVERIFY(lab.List(&entries));
        QCOMPARE(entries.size(), 2);
        CArchive::Transfer back;
        QVERIFY2(lab.Load(kept.id, &back), qPrintable(lab.Error()));
        QCOMPARE(back.reply, kept.reply);
        QCOMPARE(back.identify, kept.identify);
        QCOMPARE(back.time, kept.time);
        QCOMPARE(back.station, kept.station);
        QCOMPARE(int(back.records.size()), LargestPages * 32);
        QCOMPARE(back.records.back().value, kept.records.back().value);
        QVERIFY(lab.Load(small.id, &back));
        QCOMPARE(back.complete, false);

        // A server of a newer program is left as it is.
        QCOMPARE(server.Ask("UPDATE schema SET version = 7"), QString());
        CArchive newer(server.Url());
        QVERIFY(!newer.Send(Largest()));
        QVERIFY2(newer.Error().contains("newer version"), qPrintable(newer.Error()));
        QCOMPARE(server.Ask("SELECT count(*) FROM transfers"), QStringLiteral("2"));
    }

    // A server that lets the connection in and never answers holds up neither
    // the transfers nor the event loop nor the engine's end; what it did not
    // take is sent by the next start.
    void hangingServer()
    {
        // Connections wait in the backlog of a socket nobody answers.
        const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in at{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        socklen_t length = sizeof at;
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr*>(&at), length) == 0 &&
                ::listen(silent, 8) == 0 &&
                ::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length) == 0);
        const QString url = QStringLiteral("postgresql://127.0.0.1:%1/qc").arg(ntohs(at.sin_port));
        std::vector<int> taken;
        const auto connections = [&] {
            for (int fd; (fd = ::accept(silent, nullptr, nullptr)) >= 0;)
                taken.push_back(fd);
            return int(taken.size());
        };
        std::unique_ptr<CQuorvanta> engine = Engine(url);
        engine->virtualDevice = true;
        engine->virtualPort = 5;
        QSignalSpy passes(engine.get(), &CQuorvanta::LabPassEnded);
        engine->SendInBackground();
        QVERIFY(passes.wait(5000)); // nothing pending: the server is not asked

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start(20);
        for (int n = 0; n < 3; ++n)
            QVERIFY(engine->Finish());
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(engine->ArchiveNotice(), QString());
        QVERIFY(passes.wait(10000));
        QVERIFY2(engine->ArchiveNotice().startsWith(NotReachable + url),
                 qPrintable(engine->ArchiveNotice()));
        QVERIFY2(clock.elapsed() > 1500 && longestGap < 1000,
                 qPrintable(QStringLiteral("given up after %1 ms, the event loop still for %2 ms")
                                .arg(clock.elapsed())
                                .arg(longestGap)));
        QTRY_COMPARE(connections(), 2);
        QElapsedTimer closing;
        closing.start();
        engine.reset();
        QVERIFY2(closing.elapsed() < 4500, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(connections(), 2);
        QCOMPARE(Pending(), 3);
        for (int fd : taken)
            ::close(fd);
        ::close(silent);

        START_LAB_SERVER(server);
        engine = Engine(server.Url());
        QSignalSpy sent(engine.get(), &CQuorvanta::LabPassEnded);
        engine->SendInBackground();
        QVERIFY(sent.wait(10000));
        QCOMPARE(engine->ArchiveNotice(), QString());
        QCOMPARE(Pending(), 0);
        QCOMPARE(server.Ask(ServerCounts), QStringLiteral("3|3|1005"));
    }

    // The server stopped while an instrument sends: the transfer is kept
    // here and the notice says the server is not reachable; with the server
    // back it arrives once, with the next transfer.
    void serverStoppedDuringTransfer()
    {
        START_LAB_SERVER(server);
        std::unique_ptr<CQuorvanta> engine = Engine(server.Url());
        QSignalSpy passes(engine.get(), &CQuorvanta::LabPassEnded);
        engine->SendInBackground();
        QVERIFY(passes.wait(10000));
        PinnedPorts ports;
        const QByteArray frame = Reply(Family::VXnn, 8 * 32);
        InstrumentSimulator* sim = ports.Attach(3, 38400);
        QVERIFY(ports.valid && sim);
        sim->SetReply(frame);
        QVERIFY(engine->FindDevice());
        QStringList notices;
        for (const bool stop : {false, true, false})
        {
            passes.clear();
            const qint64 before = sim->BytesSent();
            CReadOut readOut(engine.get());
            readOut.pollIntervalMs = 50;
            QSignalSpy finished(&readOut, &CReadOut::Finished);
            readOut.Start();
            if (stop)
            {
                QTRY_VERIFY_WITH_TIMEOUT(sim->BytesSent() - before > frame.size() / 3, 10000);
                QVERIFY(finished.isEmpty());
                QVERIFY2(server.Stop(), qPrintable(server.Error()));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
            QCOMPARE(readOut.Result(), CReadOut::Outcome::Records);
            QTRY_COMPARE_WITH_TIMEOUT(passes.size(), 1, 10000);
            notices << engine->ArchiveNotice();
            if (stop)
            {
                QCOMPARE(Pending(), 1);
                QVERIFY2(server.Start(), qPrintable(server.Error()));
            }
        }
        QCOMPARE(notices[0], QString());
        QVERIFY2(notices[1].startsWith(NotReachable + server.Url()), qPrintable(notices[1]));
        QCOMPARE(notices[2], QString());
        QCOMPARE(Pending(), 0);
        QCOMPARE(server.Ask(ServerCounts), QStringLiteral("3|3|768"));
        QCOMPARE(server.Ask("SELECT count(*), count(DISTINCT (transfer, position)) FROM records"),
                 QStringLiteral("768|768"));
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
