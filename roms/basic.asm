; Placeholder BASIC: nothing yet.
	org 0xe000
	ret
