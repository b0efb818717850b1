/* Pool: a fixed number of equal buffers, made at construction, lent and
   given back without locking or allocating.

   The free buffers sit in a lock-free ring with one reader and one
   writer: one thread at a time allocates and one thread at a time
   releases, and the two may run at the same time (a real-time producer
   allocating, the GUI releasing what it has shown). */

#ifndef KILN_POOL_H
#define KILN_POOL_H

#include <cstddef>
#include <string>

#include <kiln/ringbuffer.h>

class Pool
{
public:
	Pool (std::string const& name, size_t item_size, size_t nitems);
	~Pool ();

	Pool (Pool const&) = delete;
	Pool& operator= (Pool const&) = delete;

	/* a free buffer of item_size bytes, null when all are lent */
	void* alloc ();
	/* gives back a buffer alloc() lent; anything else is refused */
	void release (void*);

	std::string const& name () const { return _name; }
	size_t item_size () const { return _item_size; }
	size_t available () const { return _free.read_space (); }

private:
	std::string _name;
	size_t _item_size;
	size_t _nitems;
	char* _block;
	Kiln::RingBuffer<void*> _free;
};

#endif
