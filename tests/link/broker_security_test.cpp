// SPDX-License-Identifier: MIT
// The link with a broker that wants a login or TLS: the password from the
// user's own file, the broker's certificate checked against the host name, and
// one clear message when the login or the certificate is refused.
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/qt_host.h"
#include "tests/support/linked_unit.h"

#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class SecureBrokerTest : public LinkedUnitTest {
protected:
    // Opens the link and answers the first message box; its text, or "" when
    // none came while the link was given to connect.
    std::string openAndReadTheBox(int waitMs)
    {
        std::string text;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (activeMessageBox()) {
                text = activeMessageBoxText().toStdString();
                pressMessageBoxButton(IDOK);
            }
        });
        look.start(20);
        openInterfaceUnit(0, settings);
        pumpUntil([&] { return !text.empty() || interfaceUnitConnected(); }, waitMs);
        return text;
    }

    // A certificate authority and a broker certificate for localhost signed by
    // it, made with openssl in the broker's folder.
    bool makeCertificates(const std::string& folder, const QString& name)
    {
        const QString f = QString::fromStdString(folder) + QLatin1Char('/') + name;
        const QString openssl = QStringLiteral("openssl");
        return run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                             "/CN=Test CA " + name, "-keyout", f + "-ca.key", "-out", f + "-ca.pem"}) &&
               run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                             f + "-server.key", "-out", f + "-server.csr"}) &&
               run(openssl,
                   {"x509", "-req", "-in", f + "-server.csr", "-CA", f + "-ca.pem", "-CAkey", f + "-ca.key",
                    "-CAcreateserial", "-days", "2", "-out", f + "-server.pem", "-extfile", writeExtensions(f)});
    }

    // A client certificate and its key, signed by the authority `name`.
    bool makeClientCertificate(const std::string& folder, const QString& name)
    {
        const QString f = QString::fromStdString(folder) + QLatin1Char('/') + name;
        const QString openssl = QStringLiteral("openssl");
        return run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=lookout", "-keyout",
                             f + "-client.key", "-out", f + "-client.csr"}) &&
               run(openssl, {"x509", "-req", "-in", f + "-client.csr", "-CA", f + "-ca.pem", "-CAkey", f + "-ca.key",
                             "-CAcreateserial", "-days", "2", "-out", f + "-client.pem"});
    }

    // The broker takes only the user lookout with the password in
    // settings.passwordFile.
    void usePasswords()
    {
        const std::string passwords = broker.folder() + "/passwords";
        writeFile(passwords, "");
        ASSERT_TRUE(run(QStringLiteral("mosquitto_passwd"),
                        {"-b", QString::fromStdString(passwords), "lookout", "right horse battery"}));
        broker.extraConfig += "password_file " + passwords + "\n";
        settings.user = "lookout";
        settings.passwordFile = inWork("broker.password");
        writeFile(settings.passwordFile, "right horse battery\n");
        ::chmod(settings.passwordFile.c_str(), 0600);
    }

    // Logins the broker has taken since it started.
    int logins() const
    {
        const std::string log = broker.log();
        int count = 0;
        for (auto at = log.find("New client connected"); at != std::string::npos;
             at = log.find("New client connected", at + 1))
            ++count;
        return count;
    }

    static bool notResponding()
    {
        InterfaceUnitReadings readings{};
        return takeInterfaceUnitReadings(&readings) && readings.unitNotResponding == 1;
    }

    static QString writeExtensions(const QString& prefix)
    {
        const std::string path = (prefix + "-san.cnf").toStdString();
        writeFile(path, "subjectAltName=DNS:localhost\n");
        return QString::fromStdString(path);
    }
};

TEST_F(SecureBrokerTest, ThePasswordComesFromTheUsersOwnFileAndAWrongOneIsRefusedOnce)
{
    usePasswords();
    ASSERT_TRUE(broker.start());
    settings.host = broker.host();
    settings.port = broker.port();
    EXPECT_EQ(openAndReadTheBox(LIMIT_MS), "");
    EXPECT_TRUE(interfaceUnitConnected());
    closeInterfaceUnit();

    writeFile(settings.passwordFile, "wrong horse\n");
    testing::internal::CaptureStderr();
    const std::string text = openAndReadTheBox(LIMIT_MS);
    pumpUntil([] { return false; }, 1000);  // a few tries more
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("refused the login"), std::string::npos) << text;
    EXPECT_NE(text.find(broker.host() + ":" + std::to_string(broker.port())), std::string::npos) << text;
    EXPECT_EQ(text.find("wrong horse"), std::string::npos);
    EXPECT_EQ(errors.find("wrong horse"), std::string::npos);
    EXPECT_FALSE(interfaceUnitConnected());
}

TEST_F(SecureBrokerTest, TlsWithTheBrokersAuthorityConnectsAndWithAnotherIsRefused)
{
    const std::string folder = broker.folder();
    ASSERT_TRUE(makeCertificates(folder, "home"));
    ASSERT_TRUE(makeCertificates(folder, "other"));
    broker.extraConfig = "cafile " + folder + "/home-ca.pem\ncertfile " + folder + "/home-server.pem\nkeyfile " +
                         folder + "/home-server.key";
    ASSERT_TRUE(broker.start());
    settings.host = "localhost";  // the name the broker's certificate carries
    settings.port = broker.port();
    settings.tls = true;
    settings.caFile = folder + "/home-ca.pem";
    settings.readings[UNIT_TEMPERATURE].topic = "house/temperature";
    EXPECT_EQ(openAndReadTheBox(LIMIT_MS), "");
    EXPECT_TRUE(pumpUntil([] { return interfaceUnitSubscribed(); }, LIMIT_MS));
    closeInterfaceUnit();

    settings.caFile = folder + "/other-ca.pem";
    const std::string text = openAndReadTheBox(LIMIT_MS);
    EXPECT_NE(text.find("TLS with the broker localhost"), std::string::npos) << text;
    EXPECT_FALSE(interfaceUnitConnected());
}

struct TlsSetupCase {
    const char* what;
    std::string caFile, certFile, keyFile;
    const char* says;  // part of the box's text
};

// TLS asked for and not to be had: no connection at all, so the broker's
// plain port sees no login (and no password in clear text); one box, and the
// unit counts as not responding after the limit.
TEST_F(SecureBrokerTest, TlsThatCannotBeSetUpNeverConnectsInPlainText)
{
    const std::string folder = broker.folder();
    ASSERT_TRUE(makeCertificates(folder, "home"));
    ASSERT_TRUE(makeClientCertificate(folder, "home"));
    usePasswords();
    ASSERT_TRUE(broker.start());
    settings.host = broker.host();
    settings.port = broker.port();
    settings.offlineLimit = 1;

    // The broker logs a plain login: what every case below must not bring.
    EXPECT_EQ(openAndReadTheBox(LIMIT_MS), "");
    ASSERT_TRUE(interfaceUnitConnected());
    ASSERT_TRUE(pumpUntil([&] { return logins() == 1; }, LIMIT_MS)) << broker.log();
    closeInterfaceUnit();

    const std::string ca = folder + "/home-ca.pem", cert = folder + "/home-client.pem",
                      key = folder + "/home-client.key";
    const std::string fifo = inWork("fifo"), garbage = inWork("garbage.pem"), locked = inWork("locked.pem");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile(garbage, "not a certificate\n");
    std::vector<TlsSetupCase> cases = {
        {"a certificate without its key", ca, cert, "", "has no key file"},
        {"a key without its certificate", ca, "", key, "has no client certificate"},
        {"a certificate without its key or a CA file", "", cert, "", "has no key file"},
        {"a CA file that is a folder", workDir(), "", "", "not a regular file"},
        {"a certificate that is a FIFO", ca, fifo, key, "not a regular file"},
        {"a key file that is missing", ca, cert, inWork("missing.key"), "cannot be opened"},
        {"a CA file that holds no certificate", garbage, "", "", "TLS with the broker"},
    };
    if (::geteuid() != 0) {  // root reads a file of mode 000 all the same
        writeFile(locked, readFile(ca));
        ::chmod(locked.c_str(), 0);
        cases.push_back({"a CA file that cannot be read", locked, "", "", "cannot be opened"});
    }
    settings.tls = true;
    for (const TlsSetupCase& c : cases) {
        settings.caFile = c.caFile;
        settings.certFile = c.certFile;
        settings.keyFile = c.keyFile;
        const std::string text = openAndReadTheBox(LIMIT_MS);
        EXPECT_NE(text.find("TLS with the broker 127.0.0.1"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
        EXPECT_TRUE(pumpUntil(notResponding, LIMIT_MS)) << c.what;
        EXPECT_FALSE(interfaceUnitConnected()) << c.what;
        EXPECT_EQ(logins(), 1) << c.what << "\n" << broker.log();
        closeInterfaceUnit();
    }
}

// The client certificate is given to a broker that asks for one, with the CA
// file or, without it, with the system's folder of authorities ($SSL_CERT_DIR
// here, a folder of the test's own).
TEST_F(SecureBrokerTest, AClientCertificateGoesWithOrWithoutACaFile)
{
    const std::string folder = broker.folder();
    ASSERT_TRUE(makeCertificates(folder, "home"));
    ASSERT_TRUE(makeClientCertificate(folder, "home"));
    const std::string authorities = inWork("authorities");
    ASSERT_TRUE(run(QStringLiteral("mkdir"), {QString::fromStdString(authorities)}));
    writeFile(authorities + "/home-ca.pem", readFile(folder + "/home-ca.pem"));
    ASSERT_TRUE(run(QStringLiteral("openssl"), {"rehash", QString::fromStdString(authorities)}));
    broker.extraConfig = "cafile " + folder + "/home-ca.pem\ncertfile " + folder + "/home-server.pem\nkeyfile " +
                         folder + "/home-server.key\nrequire_certificate true\n";
    ASSERT_TRUE(broker.start());
    settings.host = "localhost";
    settings.port = broker.port();
    settings.tls = true;
    settings.certFile = folder + "/home-client.pem";
    settings.keyFile = folder + "/home-client.key";

    settings.caFile = folder + "/home-ca.pem";
    EXPECT_EQ(openAndReadTheBox(LIMIT_MS), "");
    EXPECT_TRUE(interfaceUnitConnected());
    closeInterfaceUnit();

    settings.caFile = "";
    ::setenv("SSL_CERT_DIR", authorities.c_str(), 1);
    const std::string text = openAndReadTheBox(LIMIT_MS);
    ::unsetenv("SSL_CERT_DIR");
    EXPECT_EQ(text, "");
    EXPECT_TRUE(interfaceUnitConnected());
    closeInterfaceUnit();
    EXPECT_EQ(logins(), 2) << broker.log();

    // Without the certificate's key: not even a try.
    settings.caFile = folder + "/home-ca.pem";
    settings.keyFile = "";
    EXPECT_NE(openAndReadTheBox(LIMIT_MS).find("has no key file"), std::string::npos);
    pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(interfaceUnitConnected());
    EXPECT_EQ(logins(), 2) << broker.log();
}

}  // namespace
