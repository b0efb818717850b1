/* Tessera::Note<Time>: a MIDI note: channel, number, on and off velocity,
   start time and length, and a unique id. A value type. */

#ifndef TESSERA_NOTE_H
#define TESSERA_NOTE_H

#include <cstdint>

#include <tessera/event.h>

namespace Tessera {

template <typename Time>
class Note
{
public:
	Note (uint8_t chan = 0, Time time = Time (), Time length = Time (), uint8_t note = 0, uint8_t vel = 0x40)
		: _channel (chan & 0xf)
		, _time (time)
		, _length (length)
		, _note (note & 0x7f)
		, _velocity (vel & 0x7f)
		, _off_velocity (0x40)
		, _id (next_event_id ())
	{
	}

	uint8_t channel () const { return _channel; }
	Time time () const { return _time; }
	Time length () const { return _length; }
	Time end_time () const { return _time + _length; }
	uint8_t note () const { return _note; }
	uint8_t velocity () const { return _velocity; }
	uint8_t off_velocity () const { return _off_velocity; }
	event_id_t id () const { return _id; }

	void set_channel (uint8_t c) { _channel = c & 0xf; }
	void set_time (Time t) { _time = t; }
	void set_length (Time l) { _length = l; }
	void set_note (uint8_t n) { _note = n & 0x7f; }
	void set_velocity (uint8_t v) { _velocity = v & 0x7f; }
	void set_off_velocity (uint8_t v) { _off_velocity = v & 0x7f; }
	/* for a model that numbers its notes itself (unique within it) */
	void set_id (event_id_t i) { _id = i; }

private:
	uint8_t _channel;
	Time _time;
	Time _length;
	uint8_t _note;
	uint8_t _velocity;
	uint8_t _off_velocity;
	event_id_t _id;
};

} // namespace Tessera

#endif
