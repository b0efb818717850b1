/*
 * Keeps the newest MixerSpill registered; destroying an older one leaves it.
 */
#include "strip/mixer_spill.h"

MixerSpill* MixerSpill::_instance = nullptr;

MixerSpill::MixerSpill ()
{
	_instance = this;
}

MixerSpill::~MixerSpill ()
{
	if (_instance == this) {
		_instance = nullptr;
	}
}
