#pragma once
// The traditional PKWARE stream cipher: three keys updated per plain byte.

#include <QByteArray>

#include <zlib.h>

#include <cstdint>

class ZipKeys
{
public:
    // The start values, then one update per byte of the Latin-1 password.
    ZipKeys(const z_crc_t *crcTable, const QByteArray &password);

    uint8_t decrypt(uint8_t c)
    {
        const uint8_t plain = uint8_t(c ^ streamByte());
        update(plain);
        return plain;
    }
    uint8_t encrypt(uint8_t plain)
    {
        const uint8_t c = uint8_t(plain ^ streamByte());
        update(plain);
        return c;
    }
    void decrypt(unsigned char *p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i)
            p[i] = decrypt(p[i]);
    }
    void encrypt(unsigned char *p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i)
            p[i] = encrypt(p[i]);
    }

private:
    uint8_t streamByte() const
    {
        const uint32_t t = (m_keys[2] & 0xFFFF) | 2;
        return uint8_t((t * (t ^ 1)) >> 8);
    }
    void update(uint8_t c);

    const z_crc_t *m_table;
    uint32_t m_keys[3];
};
