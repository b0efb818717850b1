#include "analysis/idle_o_meter.h"

#include "config/i18n.h"

IdleOMeter::IdleOMeter ()
	: SorrelDialog (_ ("Idle O Meter"), false, false)
{
}
