/* Each input is a ring size and a stream of operations (write, read, work
   through the vectors); after every step both rings must agree with a
   deque holding what was written and not yet read. */

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include <kiln/ringbuffer.h>
#include <kiln/ringbufferNPT.h>

namespace {

// Keeps counting across inputs and wraps at 65536, far more than a ring here holds, so two values
// waiting in one ring do not coincide and a misplaced element shows up.
uint16_t next_value = 0;

// Applies one operation to the ring and to its model, then compares their fill levels. Count
// follows the ring's own size type, and capacity is the number of elements it can hold.
template <typename Ring, typename Count>
void
step (Ring& r, std::deque<uint16_t>& model, Count capacity, uint8_t op, uint8_t n)
{
	switch (op % 4) {
	case 0: {
		std::vector<uint16_t> src (n);
		for (auto& v : src) {
			v = next_value++;
		}
		// A write may be cut short: with 10 places free and n = 30 it must take exactly the first
		// 10. The other 20 values are dropped from the model too.
		Count w = r.write (src.data (), n);
		Count expect = std::min<Count> (n, capacity - model.size ());
		if (w != expect) {
			abort ();
		}
		model.insert (model.end (), src.begin (), src.begin () + w);
		break;
	}
	case 1: {
		std::vector<uint16_t> dst (n);
		Count got = r.read (dst.data (), n);
		if (got != std::min<Count> (n, model.size ())) {
			abort ();
		}
		for (Count i = 0; i < got; ++i) {
			if (dst[i] != model.front ()) {
				abort ();
			}
			model.pop_front ();
		}
		break;
	}
	case 2: {
		typename Ring::rw_vector v;
		r.get_read_vector (&v);
		// The two pieces together must cover all that is readable, the second continuing where the
		// first ends. Looking consumes nothing, which the check after the switch confirms.
		if (v.len[0] + v.len[1] != model.size ()) {
			abort ();
		}
		Count i = 0;
		for (int piece = 0; piece < 2; ++piece) {
			for (Count k = 0; k < v.len[piece]; ++k, ++i) {
				if (v.buf[piece][k] != model[i]) {
					abort ();
				}
			}
		}
		break;
	}
	case 3: {
		typename Ring::rw_vector v;
		r.get_write_vector (&v);
		if (v.len[0] + v.len[1] != capacity - model.size ()) {
			abort ();
		}
		break;
	}
	}
	if (r.read_space () != model.size () || r.write_space () != capacity - model.size ()) {
		abort ();
	}
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
	if (size < 1) {
		return 0;
	}
	uint32_t const asked = 1 + data[0] % 64;
	Kiln::RingBuffer<uint16_t> pow2 (asked);
	Kiln::RingBufferNPT<uint16_t> npt (asked);
	std::deque<uint16_t> m1, m2;
	for (size_t i = 1; i + 1 < size; i += 2) {
		// One slot stays empty to tell full from empty, hence bufsize() - 1. Counts go up to 79,
		// beyond the largest size asked for, 64, so short transfers are exercised.
		step<Kiln::RingBuffer<uint16_t>, uint32_t> (pow2, m1, pow2.bufsize () - 1, data[i], data[i + 1] % 80);
		step<Kiln::RingBufferNPT<uint16_t>, size_t> (npt, m2, npt.bufsize () - 1, data[i], data[i + 1] % 80);
	}
	return 0;
}
