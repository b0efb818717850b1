#include "kiln/pool.h"

#include <cstdint>

Pool::Pool (std::string const& name, size_t item_size, size_t nitems)
	: _name (name)
	, _item_size (item_size)
	, _nitems (nitems)
	, _block (new char[item_size * nitems])
	/* the ring holds one less than its size */
	, _free ((uint32_t) nitems + 1)
{
	for (size_t i = 0; i < nitems; ++i) {
		void* p = _block + i * item_size;
		_free.write (&p, 1);
	}
}

Pool::~Pool ()
{
	delete[] _block;
}

void*
Pool::alloc ()
{
	void* p = nullptr;
	return _free.read (&p, 1) == 1 ? p : nullptr;
}

void
Pool::release (void* p)
{
	char* c = static_cast<char*> (p);
	/* only our own buffers: a foreign pointer would be lent out later */
	if (!c || c < _block || c >= _block + _item_size * _nitems || (size_t) (c - _block) % _item_size) {
		return;
	}
	_free.write (&p, 1);
}
