// SPDX-License-Identifier: GPL-3.0-or-later
// The secure link's sessions on GnuTLS.
#include "securelink.h"

#include "packet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gnutls/gnutls.h>
#include <sys/socket.h>

struct SecureSession {
    gnutls_session_t tls = nullptr;
    gnutls_psk_server_credentials_t serverCred = nullptr;
    gnutls_psk_client_credentials_t clientCred = nullptr;
    const LinkKeys *keys = nullptr; // a server's accepted keys
    std::string keyName;            // the key presented or accepted
    bool unknownName = false;       // a client presented a name not in keys
    bool established = false;       // the handshake is complete
    int fd = -1;                    // the socket
    bool heardHello = false;        // a server saw the first byte of a handshake record
};

namespace {

// TLS 1.3 only, and only the key exchange that joins the pre-shared key with
// an ephemeral one, so that a key that leaks later opens no recorded session.
constexpr const char *PRIORITIES = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK";
// No tickets (a resumed session would outlive the key's removal), no SIGPIPE,
// and non-blocking calls.
constexpr unsigned SESSION_FLAGS = GNUTLS_NONBLOCK | GNUTLS_NO_TICKETS | GNUTLS_NO_SIGNAL;
constexpr uint8_t TLS_HANDSHAKE_RECORD = 0x16; // the content type that opens every handshake

// The server's look-up of the key a client names.
int serverKey(gnutls_session_t tls, const char *name, gnutls_datum_t *key)
{
    auto *s = static_cast<SecureSession *>(gnutls_session_get_ptr(tls));
    const LinkKey *found = keys_find(*s->keys, name);
    if (!found) {
        s->unknownName = true;
        return -1;
    }
    key->data = static_cast<unsigned char *>(gnutls_malloc(found->key.size()));
    if (!key->data)
        return -1;
    std::memcpy(key->data, found->key.data(), found->key.size());
    key->size = static_cast<unsigned>(found->key.size());
    s->keyName = found->name;
    return 0;
}

bool startSession(SecureSession *s, int fd, unsigned end)
{
    if (gnutls_init(&s->tls, end | SESSION_FLAGS) != GNUTLS_E_SUCCESS)
        return false;
    gnutls_session_set_ptr(s->tls, s);
    gnutls_transport_set_int(s->tls, fd);
    s->fd = fd;
    gnutls_handshake_set_timeout(s->tls, GNUTLS_INDEFINITE_TIMEOUT);
    return gnutls_priority_set_direct(s->tls, PRIORITIES, nullptr) == GNUTLS_E_SUCCESS;
}

SecureSession *failed(SecureSession *s)
{
    secure_end(s);
    return nullptr;
}

// Why a handshake failed, in the words of the side that sees it.
std::string failureReason(const SecureSession *s, int rc, bool server)
{
    if (server) {
        if (s->unknownName || rc == GNUTLS_E_DECRYPTION_FAILED || rc == GNUTLS_E_INSUFFICIENT_CREDENTIALS ||
            rc == GNUTLS_E_NO_CIPHER_SUITES || rc == GNUTLS_E_RECEIVED_ILLEGAL_PARAMETER ||
            rc == GNUTLS_E_KEY_USAGE_VIOLATION)
            return "key not accepted";
        if (rc == GNUTLS_E_FATAL_ALERT_RECEIVED)
            return std::string("the client ended the handshake (") + gnutls_alert_get_name(gnutls_alert_get(s->tls)) + ")";
        return std::string("the client does not speak the secure link (") + gnutls_strerror(rc) + ")";
    }
    if (rc == GNUTLS_E_FATAL_ALERT_RECEIVED)
        return "key not accepted";
    if (rc == GNUTLS_E_PREMATURE_TERMINATION || rc == GNUTLS_E_PULL_ERROR)
        return "the server closed the connection before the handshake was done (it may be busy, or refuse this address)";
    return std::string("the server does not speak the secure link (") + gnutls_strerror(rc) + ")";
}

} // namespace

SecureSession *secure_server(int fd, const LinkKeys *keys)
{
    auto *s = new SecureSession;
    s->keys = keys;
    if (gnutls_psk_allocate_server_credentials(&s->serverCred) != GNUTLS_E_SUCCESS)
        return failed(s);
    gnutls_psk_set_server_credentials_function(s->serverCred, serverKey);
    if (!startSession(s, fd, GNUTLS_SERVER) || gnutls_credentials_set(s->tls, GNUTLS_CRD_PSK, s->serverCred) != GNUTLS_E_SUCCESS)
        return failed(s);
    return s;
}

SecureSession *secure_client(int fd, const LinkKey &key)
{
    auto *s = new SecureSession;
    s->keyName = key.name;
    const gnutls_datum_t secret = {const_cast<unsigned char *>(key.key.data()), static_cast<unsigned>(key.key.size())};
    if (gnutls_psk_allocate_client_credentials(&s->clientCred) != GNUTLS_E_SUCCESS ||
        gnutls_psk_set_client_credentials(s->clientCred, key.name.c_str(), &secret, GNUTLS_PSK_KEY_RAW) != GNUTLS_E_SUCCESS)
        return failed(s);
    if (!startSession(s, fd, GNUTLS_CLIENT) || gnutls_credentials_set(s->tls, GNUTLS_CRD_PSK, s->clientCred) != GNUTLS_E_SUCCESS)
        return failed(s);
    return s;
}

SecureStep secure_handshake(SecureSession *s, std::string *why)
{
    if (s->serverCred && !s->heardHello) {
        // A plain peer's first byte is a packet's sync byte, which the
        // library would take for the start of an old-style record and wait
        // for thousands of bytes; a handshake starts with a handshake record.
        uint8_t first = 0;
        const ssize_t n = recv(s->fd, &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return SECURE_WANTS_READ;
        if (n == 1 && first != TLS_HANDSHAKE_RECORD) {
            *why = first == PKT_SYNC ? "the client does not speak the secure link (it sent link packets)"
                                     : "the client does not speak the secure link";
            // An alert record, which a plain station tells from packets,
            // so that it can say why it is refused.
            gnutls_alert_send(s->tls, GNUTLS_AL_FATAL, GNUTLS_A_UNEXPECTED_MESSAGE);
            return SECURE_FAILED;
        }
        s->heardHello = true;
    }
    int rc;
    do
        rc = gnutls_handshake(s->tls);
    while (rc == GNUTLS_E_INTERRUPTED || (rc < 0 && rc != GNUTLS_E_AGAIN && !gnutls_error_is_fatal(rc)));
    if (rc == GNUTLS_E_SUCCESS) {
        s->established = true;
        return SECURE_DONE;
    }
    if (rc == GNUTLS_E_AGAIN)
        return gnutls_record_get_direction(s->tls) ? SECURE_WANTS_WRITE : SECURE_WANTS_READ;
    *why = failureReason(s, rc, s->serverCred != nullptr);
    // The peer learns why, if the socket takes the alert at once; a plain
    // peer sees a few bytes that make no packet.
    gnutls_alert_send_appropriate(s->tls, rc);
    return SECURE_FAILED;
}

bool secure_peerSpoke(const SecureSession *s)
{
    if (!s->serverCred)
        return false;
    uint8_t first = 0;
    return s->heardHello || recv(s->fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

std::string secure_keyName(const SecureSession *s) { return s->keyName; }

ssize_t secure_recv(SecureSession *s, uint8_t *buf, size_t size)
{
    for (;;) {
        const ssize_t n = gnutls_record_recv(s->tls, buf, size);
        if (n >= 0)
            return n;
        if (n == GNUTLS_E_AGAIN)
            return -1;
        if (n != GNUTLS_E_INTERRUPTED && gnutls_error_is_fatal(static_cast<int>(n)))
            return -2;
    }
}

size_t secure_wireSize(const SecureSession *s, size_t n)
{
    return n + gnutls_record_overhead_size(s->tls);
}

ssize_t secure_send(SecureSession *s, const uint8_t *bytes, size_t n)
{
    for (;;) {
        const ssize_t put = gnutls_record_send(s->tls, bytes, n);
        if (put >= 0)
            return put;
        if (put == GNUTLS_E_AGAIN)
            return -1;
        if (put != GNUTLS_E_INTERRUPTED)
            return -2;
    }
}

void secure_end(SecureSession *s)
{
    if (!s)
        return;
    if (s->established)
        gnutls_bye(s->tls, GNUTLS_SHUT_WR);
    if (s->tls)
        gnutls_deinit(s->tls);
    if (s->serverCred)
        gnutls_psk_free_server_credentials(s->serverCred);
    if (s->clientCred)
        gnutls_psk_free_client_credentials(s->clientCred);
    delete s;
}
