/* Tessera::PatchChange<Time>: a program change with its bank select, on
   one channel at one time, with a unique id. A value type. */

#ifndef TESSERA_PATCH_CHANGE_H
#define TESSERA_PATCH_CHANGE_H

#include <cstdint>

#include <tessera/event.h>

namespace Tessera {

template <typename Time>
class PatchChange
{
public:
	/* bank: 14 bits (MSB << 7 | LSB), or -1 for none */
	PatchChange (Time t = Time (), uint8_t channel = 0, uint8_t program = 0, int bank = -1)
		: _time (t)
		, _channel (channel & 0xf)
		, _program (program & 0x7f)
		, _bank (bank)
		, _id (next_event_id ())
	{
	}

	Time time () const { return _time; }
	uint8_t channel () const { return _channel; }
	uint8_t program () const { return _program; }
	int bank () const { return _bank; }
	uint8_t bank_msb () const { return (_bank >> 7) & 0x7f; }
	uint8_t bank_lsb () const { return _bank & 0x7f; }
	event_id_t id () const { return _id; }

	void set_time (Time t) { _time = t; }
	void set_channel (uint8_t c) { _channel = c & 0xf; }
	void set_program (uint8_t p) { _program = p & 0x7f; }
	void set_bank (int b) { _bank = b; }

private:
	Time _time;
	uint8_t _channel;
	uint8_t _program;
	int _bank;
	event_id_t _id;
};

} // namespace Tessera

#endif
