/*
 * Sets up the three keys from fixed start values and the password, then mixes in each plain byte
 * through update, so both sides must feed the same bytes in the same order.
 */
#include "zipcipher.h"

namespace {
constexpr uint32_t Key0Start = 305419896;
constexpr uint32_t Key1Start = 591751049;
constexpr uint32_t Key2Start = 878082192;
constexpr uint32_t Key1Multiplier = 134775813;
} // namespace

ZipKeys::ZipKeys(const z_crc_t *crcTable, const QByteArray &password)
    : m_table(crcTable), m_keys{Key0Start, Key1Start, Key2Start}
{
    for (char c : password)
        update(uint8_t(c));
}

void ZipKeys::update(uint8_t c)
{
    m_keys[0] = uint32_t(m_table[(m_keys[0] ^ c) & 0xFF]) ^ (m_keys[0] >> 8);
    // Unsigned arithmetic wraps modulo 2^32 here.
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * Key1Multiplier + 1;
    m_keys[2] = uint32_t(m_table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF]) ^ (m_keys[2] >> 8);
}
