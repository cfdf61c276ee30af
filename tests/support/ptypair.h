#pragma once
// A pseudo-terminal pair that stands in for a serial port: the test writes
// to the master end, the component opens the device end by its path.

#include <QByteArray>
#include <QString>

namespace ovixtest {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString devicePath() const { return m_path; }
    int master() const { return m_master; }

    // Writes everything (blocking until the device end has room).
    bool write(const QByteArray &bytes);
    // Characters written that nobody has read from the device end yet.
    int waiting() const;
    // The device vanishes: the reader sees a hang-up.
    void closeMaster();
    // Lets go of the test's own handle on the device end, so that only the
    // component holds it.
    void closeSlave();
    // Makes the device end COM1 for this user and the port acquisition opens.
    void mapAsCom1() const;
    // Makes the device end COM<n> for this user (the port digit is left alone).
    void mapAs(int n) const;

    // The line as the device end is set now, in the form of a settings text
    // ("2400,E,7,1"); empty when it cannot be read.
    QString lineSettings() const;

    // A symbolic link that names the device end from now on, as a device
    // node named after its adapter would.
    bool linkAs(const QString &link);
    QString linkPath() const { return m_link; }
    // The device comes back: a new pair, under the same link.
    bool reopen();

private:
    bool open();
    bool pointLink();

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QString m_link;
};

// Makes device COM1 for this user (Ports) and the port acquisition opens
// (Comm/SerialPort).
void useAsCom1(const QString &device);

} // namespace ovixtest

using ovixtest::PtyPair;
