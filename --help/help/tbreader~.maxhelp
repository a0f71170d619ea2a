{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 720, 600 ],
		"boxes" : [
			{
				"box" : {
					"id" : "obj-1",
					"maxclass" : "newobj",
					"text" : "p basic",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 182, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 203, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "1. Turn audio on: click the loudspeaker.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 90, 300, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "ezdac~",
								"text" : "",
								"numinlets" : 2,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 320, 80, 45, 45 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "newobj",
								"text" : "buffer~ tbreader-basic drumLoop.aif",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "float", "bang" ],
								"patching_rect" : [ 10, 130, 259, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "message",
								"text" : "reset",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 160, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "When the file is loaded, reset lets the reader read all of it.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 70, 160, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "comment",
								"text" : "The position: a ramp over the whole buffer (units 1) every two seconds.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 195, 520, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "phasor~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 220, 91, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "*~ 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 120, 220, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "newobj",
								"text" : "tbreader~ 1 tbreader-basic @units 1",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "signal", "" ],
								"patching_rect" : [ 10, 255, 259, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 290, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 340, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "2. Start: the reader plays along the ramp.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 340, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "message",
								"text" : "stop",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 370, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "3. Stop.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 370, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "message",
								"text" : "bang",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 400, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "bang starts too.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 400, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "message",
								"text" : "0.25",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 430, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "A slower ramp: half speed.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 430, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "message",
								"text" : "0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 460, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "The file's own speed again.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 460, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "message",
								"text" : "print",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 490, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "Post the settings to the Max window.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 490, 420, 20 ]
							}
						}
					],
					"lines" : [
						{
							"patchline" : {
								"source" : [ "obj-5", 1 ],
								"destination" : [ "obj-6", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 0 ],
								"destination" : [ "obj-10", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-6", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-11", 0 ],
								"destination" : [ "obj-12", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-17", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-19", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-21", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-23", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						}
					]
				},
					"patching_rect" : [ 10, 10, 63, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-2",
					"maxclass" : "newobj",
					"text" : "p modes",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 182, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 203, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "1. Turn audio on: click the loudspeaker.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 90, 300, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "ezdac~",
								"text" : "",
								"numinlets" : 2,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 320, 80, 45, 45 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "newobj",
								"text" : "buffer~ tbreader-modes drumLoop.aif",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "float", "bang" ],
								"patching_rect" : [ 10, 130, 259, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "message",
								"text" : "reset",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 160, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "When the file is loaded, reset lets the reader read all of it.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 70, 160, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "comment",
								"text" : "The position: a ramp over the whole buffer (units 1) every two seconds.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 195, 520, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "phasor~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 220, 91, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "*~ 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 120, 220, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "newobj",
								"text" : "tbreader~ 1 tbreader-modes @units 1",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "signal", "" ],
								"patching_rect" : [ 10, 255, 259, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 290, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 340, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "2. Start.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 340, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "message",
								"text" : "interp 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 370, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "3. No interpolation (1 4-point, the default; 2 linear).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 370, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "message",
								"text" : "interp 2",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 400, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "Linear interpolation.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 400, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "message",
								"text" : "1.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 430, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "The ramp now runs to 1.5 buffers: past the end the last frame holds (loop 0).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 430, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "message",
								"text" : "loop 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 460, 56, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "Positions past the end wrap around.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 460, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "message",
								"text" : "loop 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 490, 56, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "Clamp again.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 490, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "message",
								"text" : "1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 520, 21, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "comment",
								"text" : "The ramp over the buffer once more.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 520, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "message",
								"text" : "print",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 550, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-28",
								"maxclass" : "comment",
								"text" : "Post the settings to the Max window.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 550, 420, 20 ]
							}
						}
					],
					"lines" : [
						{
							"patchline" : {
								"source" : [ "obj-5", 1 ],
								"destination" : [ "obj-6", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 0 ],
								"destination" : [ "obj-10", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-6", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-11", 0 ],
								"destination" : [ "obj-12", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-17", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-19", 0 ],
								"destination" : [ "obj-10", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-21", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-23", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-25", 0 ],
								"destination" : [ "obj-10", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-27", 0 ],
								"destination" : [ "obj-11", 0 ]
							}
						}
					]
				},
					"patching_rect" : [ 110, 10, 63, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-3",
					"maxclass" : "newobj",
					"text" : "p ?",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 182, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbreader~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 203, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "Right-click the object and choose Open Reference for every message, attribute and inlet. Names marked @ are attributes: they can also be given in the object box as @name value; the others are messages only.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 80, 600, 60 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "comment",
								"text" : "tbreader~ - part of tonbank objects, version 0.3.2",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 140, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "comment",
								"text" : "Arguments: tbreader~ [channels=1] [buffer]",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 160, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "comment",
								"text" : "Inlets: 1:Messages/Position signal",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 180, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "Outlets: 1:Audio signal (one per channel), 2:Attributes",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 200, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "comment",
								"text" : "Methods:",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 220, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "comment",
								"text" : "    help: shows this help",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 240, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "comment",
								"text" : "    set/@buffer [name]: set buffer or reinit",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 260, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "comment",
								"text" : "    print: print current settings",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 280, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "comment",
								"text" : "    bang/start: begin playing",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 300, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "comment",
								"text" : "    stop: stop playing",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 320, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "    reset: checks buffer and selects all of it",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 340, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "comment",
								"text" : "    refresh: checks buffer and refreshes outlets",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 360, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "    @units 0/1/2/3: set units to frames/buffer size/ms/s",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 380, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "comment",
								"text" : "    @interp 0/1/2: set interpolation to off/4-point/linear",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 400, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "    @loop 0/1/2: positions outside the buffer are clamped/wrapped/clamped",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 420, 640, 20 ]
							}
						}
					],
					"lines" : [
					]
				},
					"patching_rect" : [ 210, 10, 60, 22 ]
				}
			}
		],
		"lines" : [
		]
	}
}
