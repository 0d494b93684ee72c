// The document: holds nothing; the archive's state lives in the frame and the
// application object.
#pragma once

#include <QObject>

class QDataStream;

class CTessalyDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A new, empty document; always true.
    bool OnNewDocument() { return true; }
    // Reads and writes nothing in either direction.
    void Serialize(QDataStream&) {}
};
