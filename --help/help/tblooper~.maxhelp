{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 720, 640 ],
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
								"text" : "js helpname.js tblooper~",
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
								"text" : "js helpdetails.js tblooper~",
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
								"text" : "buffer~ tblooper-basic drumLoop.aif",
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
								"text" : "all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 160, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "When the file is loaded, the buffer~ bangs and all sets the range to the whole file.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 60, 160, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "newobj",
								"text" : "sig~ 1",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 195, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "tblooper~ 1 tblooper-basic",
								"numinlets" : 3,
								"numoutlets" : 6,
								"outlettype" : [ "signal", "signal", "float", "float", "bang", "" ],
								"patching_rect" : [ 10, 230, 196, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 265, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "comment",
								"text" : "print loopend: a bang at every loop end.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 240, 300, 300, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "newobj",
								"text" : "print loopend",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 240, 330, 105, 22 ]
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
								"patching_rect" : [ 10, 370, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "2. Start: the loop plays.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 370, 420, 20 ]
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
								"patching_rect" : [ 10, 400, 42, 22 ]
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
								"patching_rect" : [ 180, 400, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 430, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "Start again where it stopped.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 430, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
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
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "Speed 0.5: an octave lower.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 460, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "message",
								"text" : "-1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 490, 28, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "Speed -1: backwards.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 490, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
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
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "Speed 1: the file's own rate.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 520, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "message",
								"text" : "loop 2",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 550, 56, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "comment",
								"text" : "Back and forth.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 550, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "message",
								"text" : "loop 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 580, 56, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-28",
								"maxclass" : "comment",
								"text" : "Loop (the default).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 580, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-29",
								"maxclass" : "message",
								"text" : "print",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 610, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-30",
								"maxclass" : "comment",
								"text" : "Post the settings to the Max window.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 610, 420, 20 ]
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
								"source" : [ "obj-6", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-8", 0 ],
								"destination" : [ "obj-9", 0 ]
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
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 4 ],
								"destination" : [ "obj-12", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-17", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-19", 0 ],
								"destination" : [ "obj-8", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-21", 0 ],
								"destination" : [ "obj-8", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-23", 0 ],
								"destination" : [ "obj-8", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-25", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-27", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-29", 0 ],
								"destination" : [ "obj-9", 0 ]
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
					"text" : "p range",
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
								"text" : "js helpname.js tblooper~",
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
								"text" : "js helpdetails.js tblooper~",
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
								"text" : "buffer~ tblooper-range drumLoop.aif",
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
								"text" : "all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 160, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "When the file is loaded, the buffer~ bangs and all sets the range to the whole file.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 60, 160, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "newobj",
								"text" : "sig~ 1",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 195, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "tblooper~ 1 tblooper-range",
								"numinlets" : 3,
								"numoutlets" : 6,
								"outlettype" : [ "signal", "signal", "float", "float", "bang", "" ],
								"patching_rect" : [ 10, 230, 196, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 265, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 330, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "comment",
								"text" : "2. Start: the whole file loops.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 330, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "min 250, max 750",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 360, 126, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "3. Loop 250 .. 750 ms of the file.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 360, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "message",
								"text" : "all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 390, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "The whole file again.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 390, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "message",
								"text" : "pos 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 420, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "Jump to the start of the range.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 420, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "message",
								"text" : "posmod 1200",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 450, 91, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "Jump to 1200 ms, wrapped into the range.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 450, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "message",
								"text" : "units 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 480, 63, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "Positions as fractions of the buffer (0 frames, 2 ms, 3 s).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 480, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "message",
								"text" : "min 0.25, max 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 510, 133, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "The second quarter.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 510, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "message",
								"text" : "units 2, all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 540, 98, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "comment",
								"text" : "Back to ms and the whole file.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 540, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "message",
								"text" : "250",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 300, 195, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-28",
								"maxclass" : "message",
								"text" : "750",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 350, 195, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-29",
								"maxclass" : "comment",
								"text" : "Numbers into the range inlets set the range (ms).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 400, 195, 260, 40 ]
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
								"source" : [ "obj-6", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-8", 0 ],
								"destination" : [ "obj-9", 0 ]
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
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-11", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-17", 0 ],
								"destination" : [ "obj-9", 0 ]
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
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-25", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-27", 0 ],
								"destination" : [ "obj-9", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-28", 0 ],
								"destination" : [ "obj-9", 2 ]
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
					"text" : "p crossfade",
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
								"text" : "js helpname.js tblooper~",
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
								"text" : "js helpdetails.js tblooper~",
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
								"text" : "buffer~ tblooper-crossfade drumLoop.aif",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "float", "bang" ],
								"patching_rect" : [ 10, 130, 287, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "message",
								"text" : "all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 160, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "When the file is loaded, the buffer~ bangs and all sets the range to the whole file.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 60, 160, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "newobj",
								"text" : "sig~ 1",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 195, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "tblooper~ 1 tblooper-crossfade",
								"numinlets" : 3,
								"numoutlets" : 6,
								"outlettype" : [ "signal", "signal", "float", "float", "bang", "" ],
								"patching_rect" : [ 10, 230, 224, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 265, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 330, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "comment",
								"text" : "2. Start: a hard jump at the seam.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 330, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "xfade 3, xzone 50",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 360, 133, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "3. Crossfade 50 ms inside the loop: gives a crossfade zone, whatever the range.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 360, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "message",
								"text" : "xshape 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 390, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "Quarter sine (0 linear, 2 half sine).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 390, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "message",
								"text" : "xfade 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 420, 63, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "Keep loop: the zone lies around the range ends, and over the whole buffer there is no room for it: no crossfade zone.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 420, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "message",
								"text" : "xfade 0, xzone 50, min 200, max 700",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 450, 259, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "Keep loop with a range inside the buffer: room around its ends, so it gives a crossfade zone.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 279, 450, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "message",
								"text" : "xzone 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 480, 63, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "No crossfade: no crossfade zone.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 480, 420, 20 ]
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
								"patching_rect" : [ 10, 510, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "The settings, with the zone in effect.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 510, 420, 20 ]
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
								"source" : [ "obj-6", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-8", 0 ],
								"destination" : [ "obj-9", 0 ]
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
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-10", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-11", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-17", 0 ],
								"destination" : [ "obj-9", 0 ]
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
								"destination" : [ "obj-9", 0 ]
							}
						}
					]
				},
					"patching_rect" : [ 210, 10, 91, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-4",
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
								"text" : "js helpname.js tblooper~",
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
								"text" : "js helpdetails.js tblooper~",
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
								"text" : "tblooper~ - part of tonbank objects, version 0.3.2",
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
								"text" : "Arguments: tblooper~ [channels=1] [buffer]",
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
								"text" : "Inlets: 1:Messages/Speed signal, 2:Min position, 3:Max position",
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
								"text" : "Outlets: 1:Audio signal (one per channel), 2:Position signal, 3:Min position (rounded), 4:Max position (rounded), 5:Bang on loop end, 6:Attributes",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 200, 640, 40 ]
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
								"text" : "    reset: reset min/max playing points and playing offset",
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
								"text" : "    print: print current settings",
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
								"text" : "    @loop 0/1/2: sets looping to off/forward/bidirectional",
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
								"text" : "    @interp 0/1/2: set interpolation to off/4-point/linear",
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
								"text" : "    @min {unit}: set minimum playing point",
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
								"text" : "    @max {unit}: set maximum playing point",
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
								"text" : "    all: select entire buffer length",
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
								"text" : "    @pos {unit}: set playing position",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 420, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "comment",
								"text" : "    posmod {unit}: set playing position (modulo into min/max range)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 440, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "    bang/start: start playing",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 460, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "comment",
								"text" : "    stop: stop playing",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 480, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "    refresh: checks buffer and refreshes outlets",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 500, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "comment",
								"text" : "    @units 0/1/2/3: set units to frames/buffer size/ms/s",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 520, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "    @sclmode 0/1/2/3: set range of position output to units/units in loop/buffer/loop",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 540, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "comment",
								"text" : "    @xzone {unit}: length of loop crossfade zone (0 with @xfade 0/1 over the whole buffer)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 560, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "comment",
								"text" : "    @xfade 0/1/2/3: fade mode (keep loop/keep loop length/keep fade/inside loop)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 580, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "comment",
								"text" : "    @xshape 0/1/2: shape of crossfade (linear/quarter sine/half sine)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 600, 640, 20 ]
							}
						}
					],
					"lines" : [
					]
				},
					"patching_rect" : [ 340, 10, 60, 22 ]
				}
			}
		],
		"lines" : [
		]
	}
}
