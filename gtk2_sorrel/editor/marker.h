/* SorrelMarker: a marker on the editor's time bars at a sample position;
 * it announces its destruction through CatchDeletion. GUI thread only. */
#pragma once

#include <string>

#include "kiln/signals.h"
#include "sorrel/types.h"

class SorrelMarker
{
public:
	SorrelMarker (std::string const& name, SORREL::samplepos_t pos)
		: _name (name)
		, _position (pos)
	{
	}
	virtual ~SorrelMarker ();

	static Kiln::Signal1<void, SorrelMarker*> CatchDeletion;

	std::string const& name () const { return _name; }
	void set_position (SORREL::samplepos_t p) { _position = p; }
	SORREL::samplepos_t position () const { return _position; }

private:
	std::string _name;
	SORREL::samplepos_t _position;
};
