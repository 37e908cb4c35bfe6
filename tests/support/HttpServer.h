#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QUrl>

#include <vector>

class QTcpServer;
class QTcpSocket;

/// A web server on the loopback address, serving fixed answers from the main thread's event loop.
class HttpServer final : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    HttpServer();
    ~HttpServer() override;

    /// A path such as "/info.plist" answers this from now on; others answer 404.
    void serve(const QByteArray& path, Answer answer);
    QUrl url(const QByteArray& path) const;

    const std::vector<Request>& requests() const { return requests_; }

private:
    void take(QTcpSocket* socket);

    QTcpServer* server_;
    QMap<QByteArray, Answer> answers_;
    std::vector<Request> requests_;
};
