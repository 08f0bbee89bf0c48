/*
 * Moves the text into a larger buffer.
 */
#include "abc/textout.h"

namespace tnv {

void TextOut::grow(size_t n) {
  // Full at 256, n = 1 gives 512 and n = 1000 gives 1256.
  const size_t capacity = std::max(2 * m_capacity, std::max(m_size + n, size_t{256}));
  std::unique_ptr<char[]> text(new char[capacity]);
  if (m_size > 0) std::memcpy(text.get(), m_text.get(), m_size);
  m_text = std::move(text);
  m_capacity = capacity;
}

}  // namespace tnv
