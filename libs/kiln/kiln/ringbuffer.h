/* RingBuffer<T>: a lock-free ring of T with one reading and one writing
   thread, its size a power of two (a requested size is rounded up).

   It holds at most size - 1 elements, so that full and empty differ. Each
   side reads the other's index with an acquire load, copies, and only then
   publishes its own index with a release store, so neither side ever sees
   slots the other has not finished with. read/write never block, lock or
   allocate: safe in the audio thread. Construction allocates. Pointer
   elements are moved as values; the ring never frees what they point to. */

#ifndef KILN_RINGBUFFER_H
#define KILN_RINGBUFFER_H

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Kiln {

template <class T>
class RingBuffer
{
public:
	explicit RingBuffer (uint32_t sz)
	{
		uint32_t power_of_two = 1;
		while (power_of_two < sz && power_of_two < (1u << 31)) {
			power_of_two <<= 1;
		}
		size = power_of_two;
		size_mask = size - 1;
		buf = new T[size];
		reset ();
	}

	virtual ~RingBuffer () { delete[] buf; }

	/* not thread safe: only while neither side is active */
	void reset ()
	{
		write_idx.store (0);
		read_idx.store (0);
	}

	uint32_t read (T* dest, uint32_t cnt);
	uint32_t write (T const* src, uint32_t cnt);

	uint32_t read_space () const
	{
		uint32_t w = write_idx.load (std::memory_order_acquire);
		uint32_t r = read_idx.load (std::memory_order_acquire);
		if (w > r) {
			return w - r;
		}
		return (w - r + size) & size_mask;
	}

	uint32_t write_space () const
	{
		uint32_t w = write_idx.load (std::memory_order_acquire);
		uint32_t r = read_idx.load (std::memory_order_acquire);
		if (w > r) {
			return ((r - w + size) & size_mask) - 1;
		} else if (w < r) {
			return (r - w) - 1;
		}
		return size - 1;
	}

	/* The readable (or writable) slots as up to two pieces, for working in
	   place; follow with increment_read_idx / increment_write_idx. */
	struct rw_vector {
		T* buf[2];
		uint32_t len[2];
	};

	void get_read_vector (rw_vector* vec) const;
	void get_write_vector (rw_vector* vec) const;

	void increment_read_idx (uint32_t cnt)
	{
		read_idx.store ((read_idx.load (std::memory_order_relaxed) + cnt) & size_mask,
				std::memory_order_release);
	}

	void increment_write_idx (uint32_t cnt)
	{
		write_idx.store ((write_idx.load (std::memory_order_relaxed) + cnt) & size_mask,
				 std::memory_order_release);
	}

	T* buffer () { return buf; }
	uint32_t bufsize () const { return size; }
	uint32_t get_read_idx () const { return read_idx.load (std::memory_order_acquire); }
	uint32_t get_write_idx () const { return write_idx.load (std::memory_order_acquire); }

	RingBuffer (RingBuffer const&) = delete;
	RingBuffer& operator= (RingBuffer const&) = delete;

protected:
	T* buf;
	uint32_t size;
	std::atomic<int32_t> write_idx;
	std::atomic<int32_t> read_idx;
	uint32_t size_mask;
};

template <class T>
uint32_t
RingBuffer<T>::read (T* dest, uint32_t cnt)
{
	uint32_t const r = read_idx.load (std::memory_order_relaxed);
	uint32_t const avail = read_space ();
	if (avail == 0) {
		return 0;
	}
	uint32_t const n = std::min (cnt, avail);
	uint32_t const end = r + n;
	uint32_t n1, n2;
	if (end > size) {
		n1 = size - r;
		n2 = end & size_mask;
	} else {
		n1 = n;
		n2 = 0;
	}
	std::copy (buf + r, buf + r + n1, dest);
	std::copy (buf, buf + n2, dest + n1);
	read_idx.store (n2 ? n2 : (end & size_mask), std::memory_order_release);
	return n;
}

template <class T>
uint32_t
RingBuffer<T>::write (T const* src, uint32_t cnt)
{
	uint32_t const w = write_idx.load (std::memory_order_relaxed);
	uint32_t const free_cnt = write_space ();
	if (free_cnt == 0) {
		return 0;
	}
	uint32_t const n = std::min (cnt, free_cnt);
	uint32_t const end = w + n;
	uint32_t n1, n2;
	if (end > size) {
		n1 = size - w;
		n2 = end & size_mask;
	} else {
		n1 = n;
		n2 = 0;
	}
	std::copy (src, src + n1, buf + w);
	std::copy (src + n1, src + n1 + n2, buf);
	write_idx.store (n2 ? n2 : (end & size_mask), std::memory_order_release);
	return n;
}

template <class T>
void
RingBuffer<T>::get_read_vector (rw_vector* vec) const
{
	uint32_t const r = read_idx.load (std::memory_order_relaxed);
	uint32_t const avail = read_space ();
	uint32_t const end = r + avail;
	if (end > size) {
		vec->buf[0] = &buf[r];
		vec->len[0] = size - r;
		vec->buf[1] = buf;
		vec->len[1] = end & size_mask;
	} else {
		vec->buf[0] = &buf[r];
		vec->len[0] = avail;
		vec->buf[1] = 0;
		vec->len[1] = 0;
	}
}

template <class T>
void
RingBuffer<T>::get_write_vector (rw_vector* vec) const
{
	uint32_t const w = write_idx.load (std::memory_order_relaxed);
	uint32_t const free_cnt = write_space ();
	uint32_t const end = w + free_cnt;
	if (end > size) {
		vec->buf[0] = &buf[w];
		vec->len[0] = size - w;
		vec->buf[1] = buf;
		vec->len[1] = end & size_mask;
	} else {
		vec->buf[0] = &buf[w];
		vec->len[0] = free_cnt;
		vec->buf[1] = 0;
		vec->len[1] = 0;
	}
}

} // namespace Kiln

#endif
