// SPDX-License-Identifier: MIT
// The link with a broker that wants a login or TLS: the password from the
// user's own file, the broker's certificate checked against the host name, and
// one clear message when the login or the certificate is refused.
#include "platform/interface_unit.h"
#include "platform/qt/interface_unit_link.h"
#include "platform/qt_host.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_folder.h"

#include <QProcess>
#include <QTimer>

#include <sys/stat.h>

namespace {

constexpr int LIMIT_MS = 20000;  // a safety net, not a measure

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class SecureBrokerTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        closeInterfaceUnit();
        openInterfaceUnit(0, InterfaceUnitSettings{});
        pumpPending();
        TempFolderTest::TearDown();
    }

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
               run(openssl, {"x509", "-req", "-in", f + "-server.csr", "-CA", f + "-ca.pem", "-CAkey",
                             f + "-ca.key", "-CAcreateserial", "-days", "2", "-out", f + "-server.pem",
                             "-extfile", writeExtensions(f)});
    }

    static QString writeExtensions(const QString& prefix)
    {
        const std::string path = (prefix + "-san.cnf").toStdString();
        writeFile(path, "subjectAltName=DNS:localhost\n");
        return QString::fromStdString(path);
    }

    MqttBroker broker;
    InterfaceUnitSettings settings;
};

TEST_F(SecureBrokerTest, ThePasswordComesFromTheUsersOwnFileAndAWrongOneIsRefusedOnce)
{
    const std::string passwords = broker.folder() + "/passwords";
    writeFile(passwords, "");
    ASSERT_TRUE(run(QStringLiteral("mosquitto_passwd"),
                    {"-b", QString::fromStdString(passwords), "lookout", "right horse battery"}));
    broker.extraConfig = "password_file " + passwords;
    ASSERT_TRUE(broker.start());
    settings.host = broker.host();
    settings.port = broker.port();
    settings.user = "lookout";
    settings.passwordFile = inWork("broker.password");

    writeFile(settings.passwordFile, "right horse battery\n");
    ::chmod(settings.passwordFile.c_str(), 0600);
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

}  // namespace
