/* RingBufferNPT<T>: the lock-free single-reader, single-writer ring of
   RingBuffer for any size (not a power of two); positions wrap by the
   remainder of a division by the size.

   Holds at most size - 1 elements. read/write and the vector operations
   never block, lock or allocate; construction allocates. One reading and
   one writing thread at a time. */

#ifndef KILN_RINGBUFFER_NPT_H
#define KILN_RINGBUFFER_NPT_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kiln {

template <class T>
class RingBufferNPT
{
public:
	explicit RingBufferNPT (size_t sz)
		: size (sz ? sz : 1)
	{
		buf = new T[size];
		reset ();
	}

	virtual ~RingBufferNPT () { delete[] buf; }

	/* not thread safe: only while neither side is active */
	void reset ()
	{
		write_idx.store (0);
		read_idx.store (0);
	}

	size_t read (T* dest, size_t cnt);
	size_t write (T const* src, size_t cnt);

	size_t read_space () const
	{
		size_t w = (size_t) write_idx.load (std::memory_order_acquire);
		size_t r = (size_t) read_idx.load (std::memory_order_acquire);
		if (w > r) {
			return w - r;
		}
		return (w + size - r) % size;
	}

	size_t write_space () const
	{
		size_t w = (size_t) write_idx.load (std::memory_order_acquire);
		size_t r = (size_t) read_idx.load (std::memory_order_acquire);
		if (w > r) {
			return ((r + size - w) % size) - 1;
		} else if (w < r) {
			return (r - w) - 1;
		}
		return size - 1;
	}

	struct rw_vector {
		T* buf[2];
		size_t len[2];
	};

	void get_read_vector (rw_vector* vec) const;
	void get_write_vector (rw_vector* vec) const;

	void increment_read_ptr (size_t cnt)
	{
		size_t r = (size_t) read_idx.load (std::memory_order_relaxed);
		read_idx.store ((int32_t) ((r + cnt) % size), std::memory_order_release);
	}

	void increment_write_ptr (size_t cnt)
	{
		size_t w = (size_t) write_idx.load (std::memory_order_relaxed);
		write_idx.store ((int32_t) ((w + cnt) % size), std::memory_order_release);
	}

	T* buffer () { return buf; }
	size_t bufsize () const { return size; }
	size_t get_read_ptr () const { return (size_t) read_idx.load (std::memory_order_acquire); }
	size_t get_write_ptr () const { return (size_t) write_idx.load (std::memory_order_acquire); }

	RingBufferNPT (RingBufferNPT const&) = delete;
	RingBufferNPT& operator= (RingBufferNPT const&) = delete;

protected:
	T* buf;
	size_t size;
	std::atomic<int32_t> write_idx;
	std::atomic<int32_t> read_idx;

private:
	/* the two pieces of n slots starting at position p */
	void split (size_t p, size_t n, size_t& n1, size_t& n2) const
	{
		if (p + n > size) {
			n1 = size - p;
			n2 = (p + n) % size;
		} else {
			n1 = n;
			n2 = 0;
		}
	}
};

template <class T>
size_t
RingBufferNPT<T>::read (T* dest, size_t cnt)
{
	size_t const r = (size_t) read_idx.load (std::memory_order_relaxed);
	size_t const avail = read_space ();
	if (avail == 0) {
		return 0;
	}
	size_t const n = std::min (cnt, avail);
	size_t n1, n2;
	split (r, n, n1, n2);
	std::copy (buf + r, buf + r + n1, dest);
	std::copy (buf, buf + n2, dest + n1);
	read_idx.store ((int32_t) (n2 ? n2 : (r + n) % size), std::memory_order_release);
	return n;
}

template <class T>
size_t
RingBufferNPT<T>::write (T const* src, size_t cnt)
{
	size_t const w = (size_t) write_idx.load (std::memory_order_relaxed);
	size_t const free_cnt = write_space ();
	if (free_cnt == 0) {
		return 0;
	}
	size_t const n = std::min (cnt, free_cnt);
	size_t n1, n2;
	split (w, n, n1, n2);
	std::copy (src, src + n1, buf + w);
	std::copy (src + n1, src + n1 + n2, buf);
	write_idx.store ((int32_t) (n2 ? n2 : (w + n) % size), std::memory_order_release);
	return n;
}

template <class T>
void
RingBufferNPT<T>::get_read_vector (rw_vector* vec) const
{
	size_t const r = (size_t) read_idx.load (std::memory_order_relaxed);
	size_t n1, n2;
	split (r, read_space (), n1, n2);
	vec->buf[0] = &buf[r];
	vec->len[0] = n1;
	vec->buf[1] = n2 ? buf : 0;
	vec->len[1] = n2;
}

template <class T>
void
RingBufferNPT<T>::get_write_vector (rw_vector* vec) const
{
	size_t const w = (size_t) write_idx.load (std::memory_order_relaxed);
	size_t n1, n2;
	split (w, write_space (), n1, n2);
	vec->buf[0] = &buf[w];
	vec->len[0] = n1;
	vec->buf[1] = n2 ? buf : 0;
	vec->len[1] = n2;
}

} // namespace Kiln

#endif
