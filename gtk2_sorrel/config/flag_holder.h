/* FlagHolder: sets a flag for a scope, back to what it was on every way
 * out. Not copyable. */
#pragma once

class FlagHolder
{
public:
	explicit FlagHolder (bool& f, bool v = true)
		: _flag (f)
		, _was (f)
	{
		_flag = v;
	}
	~FlagHolder () { _flag = _was; }
	FlagHolder (FlagHolder const&) = delete;
	FlagHolder& operator= (FlagHolder const&) = delete;

private:
	bool& _flag;
	bool const _was;
};
