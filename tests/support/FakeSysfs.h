#pragma once
// A sysfs tree of a test's own, laid out as Linux lays out /sys, and a
// folder of device names and links beside it: what a port finds its device
// to be (zr::findPortDevice) without the machine's own devices.
//
//     systest::FakeSysfs sys;
//     sys.usbSerial("ttyUSB9", "16\n");            // an FTDI adapter, its latency timer at 16 ms
//     const QString com = sys.comLeadingTo(pts, "ttyUSB9");
//     zr::DevicePort port(QFileInfo(com).path(), sys.sys());
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace systest {

class FakeSysfs {
public:
    // The tree's root, and the folder of device names.
    QString sys() const { return dir_.filePath("sys"); }
    QString devDir() const { return dir_.filePath("dev"); }
    QString dev(const QString& name) const { return dir_.filePath("dev/" + name); }

    // A file of the tree holding `text`.
    void file(const QString& path, const QByteArray& text)
    {
        const QString at = QDir(sys()).filePath(path);
        QDir().mkpath(QFileInfo(at).path());
        QFile f(at);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << at.toStdString();
        f.write(text);
    }
    void dir(const QString& path) { QDir().mkpath(QDir(sys()).filePath(path)); }
    // A link at `path` in the tree to `target` in it.
    void link(const QString& path, const QString& target)
    {
        const QString at = QDir(sys()).filePath(path);
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_TRUE(QFile::link(QDir(sys()).filePath(target), at)) << at.toStdString();
    }

    // A device file in the folder of device names.
    QString device(const QString& name)
    {
        QDir().mkpath(devDir());
        QFile f(dev(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return dev(name);
    }
    // A link named `name` in the folder of device names, to `target`.
    QString devLink(const QString& name, const QString& target)
    {
        QDir().mkpath(devDir());
        EXPECT_TRUE(QFile::link(target, dev(name)));
        return dev(name);
    }
    // COM1 in the folder of device names, leading through a link named as
    // the tty `tty` to `device` (a pseudo-terminal standing for that tty).
    QString comLeadingTo(const QString& device, const QString& tty)
    {
        return devLink("COM1", devLink(tty, device));
    }

    // An FTDI adapter's port: the usb-serial bus's entry, the tty's device
    // on that bus, and its latency timer's text when `timer` is given.
    void usbSerial(const QString& tty, const QByteArray& timer = {})
    {
        const QString port = "devices/pci0000:00/usb1/1-1/1-1:1.0/" + tty;
        dir(port);
        if (!timer.isNull())
            file(port + "/latency_timer", timer);
        dir("bus/usb-serial");
        link(port + "/subsystem", "bus/usb-serial");
        link("bus/usb-serial/devices/" + tty, port);
        link("class/tty/" + tty + "/device", port);
    }
    // A CDC ACM device: its tty's device is a USB interface.
    void acm(const QString& tty)
    {
        const QString intf = "devices/pci0000:00/usb1/1-2/1-2:1.0";
        dir("bus/usb");
        link(intf + "/subsystem", "bus/usb");
        link("class/tty/" + tty + "/device", intf);
    }
    // A port of the serial core whose UART type is `type` (4: a 16550A, 1:
    // an 8250, 0: none).
    void serialCore(const QString& tty, const QByteArray& type)
    {
        file("class/tty/" + tty + "/type", type + "\n");
        file("class/tty/" + tty + "/port", "0x3F8\n");
        file("class/tty/" + tty + "/irq", "4\n");
    }

private:
    QTemporaryDir dir_;
};

}  // namespace systest
